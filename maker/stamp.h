// Writing a scheme's installer: a copy of the generic installer with the
// scheme's resources added by the Windows resource-update functions.
#pragma once
#include <string>

struct InstallerResources {
  std::string schemeName;   // code page 936
  std::string description;  // code page 936, CR LF
  std::string payload;      // the ZIP archive
  std::string versionInfo;  // the VS_VERSION_INFO block
};

// The SHA-256 digest of data (32 bytes, winutil's Sha256Digest); empty on failure.
std::string Sha256(const std::string& data);

// Writes the installer to outputPath (ANSI code page). The file is written
// under a temporary name in the output's folder and moved into place when
// complete, so a failure leaves neither a half-written installer nor the
// temporary file. Returns an empty string on success, else the problem.
std::string WriteInstaller(const std::string& generic, const InstallerResources& resources,
                           const std::string& outputPath);
