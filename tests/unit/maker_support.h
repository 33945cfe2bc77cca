// What the scheme-maker tests share: running the maker, reading every
// resource of an executable through the loader, and small scheme folders.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The maker of the tests' word size (dist\x64) and the shipped 32-bit one.
std::string MakerTwin();
std::string ShippedMaker();

// One resource as the loader finds it.
struct Resource {
  std::string type;  // "#10" for an id, else the name
  std::string name;
  WORD language;
  std::string data;
  bool operator==(const Resource& o) const {
    return type == o.type && name == o.name && language == o.language && data == o.data;
  }
};
// Every resource of the executable, in the loader's enumeration order.
std::vector<Resource> AllResources(const std::string& exe);
// The data of one resource (any language); false when there is none.
bool FindResourceData(const std::vector<Resource>& all, const std::string& type, const std::string& name,
                      std::string* data);

struct MakerRun {
  DWORD exitCode = 0xFFFFFFFF;
  std::string out;  // standard output (code page 936)
  std::string err;  // standard error
};
// Runs the maker twin with these arguments (each quoted), its standard
// output and error going to files; waits for its end.
MakerRun RunMaker(const std::vector<std::string>& arguments, const std::string& maker = MakerTwin());

// A scheme folder that makes an installer: scheme.txt, description.txt,
// configuration\ with two files, a payload.list naming them.
void MakeGoodScheme(const std::string& folder);

// The SHA-256 of the bytes, by the CryptoAPI.
std::string Sha256Of(const std::string& bytes);
