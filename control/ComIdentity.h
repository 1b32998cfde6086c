#pragma once

// Identity of the control for COM hosts. Only a Windows build registers it; on Linux the
// control is a QWidget and these values are kept so that both builds name the same class.

#include <cstdint>

namespace kvl::com
{

inline constexpr const char* TypeLibraryName = "KvlLabel";
inline constexpr const char* TypeLibraryHelp = "KvlLabel";
inline constexpr const char* LibId = "{5CC9AC76-B26C-496F-A8F5-FD28BD0D8C14}";
inline constexpr int LibVersionMajor = 11;
inline constexpr int LibVersionMinor = 0;
inline constexpr int TypeLibraryResource = 1; // resource TYPELIB 1
inline constexpr int TypeLibraryLocale = 0;

inline constexpr const char* ClassName = "Korvel";
inline constexpr const char* ClsId = "{4BFE1D36-E1BA-44E5-8B46-585BB0EF5D29}";
inline constexpr const char* DefaultInterfaceName = "_Korvel";
inline constexpr const char* DefaultInterfaceIid = "{F4FFBA4E-A1CB-4D59-9B82-5BE74D1A21E3}";
inline constexpr const char* EventInterfaceName = "__Korvel";
inline constexpr const char* EventInterfaceDiid = "{B1B6CF1F-434C-44AF-90F3-118B13ADCF01}";
inline constexpr int InterfaceVersionMajor = 1;
inline constexpr int InterfaceVersionMinor = 1;

// Recompose on resize, cannot link inside, inside-out, activate when visible, set client site
// first.
inline constexpr std::uint32_t MiscStatus = 0x20191;
inline constexpr int ToolboxBitmapResource = 30000;
inline constexpr const char* FileVersion = "1.0.0.0";

// Dispatch ids of the default interface.
namespace dispid
{
inline constexpr std::int32_t adoDs = 0x40030084;
inline constexpr std::int32_t adoRS = 0x40030085;
inline constexpr std::int32_t ADOconn = 0x60030081;
inline constexpr std::int32_t GetLabel = 0x60030087;
inline constexpr std::int32_t SetPath = 0x68030080;
inline constexpr std::int32_t SetModel = 0x6003008b;
inline constexpr std::int32_t SelectModel = 0x6803007f;
inline constexpr std::int32_t ErrEvent = 0x6003008c;
// Events.
inline constexpr std::int32_t OnScanData = 1;
inline constexpr std::int32_t OnErrNumber = 2;
} // namespace dispid

} // namespace kvl::com
