// The installer's version information (RT_VERSION 1), written by the maker as
// the binary block that windres makes of this resource script:
//
//   VS_VERSION_INFO VERSIONINFO
//   FILEVERSION 1,0,0,0
//   PRODUCTVERSION 1,0,0,0
//   FILEFLAGSMASK 0x3f
//   FILEFLAGS 0
//   FILEOS VOS_NT_WINDOWS32
//   FILETYPE VFT_APP
//   FILESUBTYPE 0
//   BEGIN
//     BLOCK "StringFileInfo"
//     BEGIN
//       BLOCK "080404b0"
//       BEGIN
//         VALUE "FileDescription", "<scheme>-foobar2000配置安装程序"
//         VALUE "ProductName", "<scheme> foobar2000 hotkey scheme"
//         VALUE "FileVersion", "1.0.0.0"
//         VALUE "ProductVersion", "1.0.0.0"
//         VALUE "InternalName", "<exe name>"
//         VALUE "OriginalFilename", "<exe name>"
//       END
//     END
//     BLOCK "VarFileInfo"
//     BEGIN
//       VALUE "Translation", 0x0804, 1200
//     END
//   END
//
// (tests/unit/installer_version.rc.in holds the script itself; the tests
// compare the two blocks byte for byte.)
#pragma once
#include <string>

std::string InstallerVersionInfo(const std::wstring& schemeName, const std::wstring& exeName);
