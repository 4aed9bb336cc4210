#pragma once
// Names shared by every program of the suite: the settings tree's keys and values.

#include <array>
#include <cstdint>
#include <string_view>

namespace tandrel {

// The suite's branch of the settings tree. The installer (tandrel-setup) creates it; the
// programs never do.
inline constexpr std::string_view kRootKey = "\\Software\\Vorsen\\Tandrel\\1.2";
inline constexpr std::string_view kConnectKey = "\\Software\\Vorsen\\Tandrel\\1.2\\connect";
inline constexpr std::string_view kStayAliveKey = "\\Software\\Vorsen\\Tandrel\\1.2\\stayAlive";

struct InitialInt {
    std::string_view name;
    std::int32_t value;
};

// Integers the programs read without testing for them first, with the values a new user gets.
inline constexpr std::array<InitialInt, 22> kInitialIntegers{{
    {"savePasswords", 1},        {"showTipOfTheDay", 1},
    {"currentTip", 0},           {"shexEnabled", 1},
    {"connection_attempts", 3},  {"retry_timeout", 10},
    {"connection_timeout", 30},  {"ThreadIdleTimeout", 60},
    {"ThreadCount", 4},          {"DefaultPassive", 1},
    {"login_attempts", 3},       {"login_retry_delay", 5},
    {"clipboardmonitor", 1},     {"saveFTPmessages", 0},
    {"saveTransferredFiles", 0}, {"NoopStyle", 0},
    {"NoopInterval", 60},        {"editModePollInterval", 1000},
    {"AddressbarVisible", 1},    {"FTPMessagesVisible", 1},
    {"StatusbarVisible", 1},     {"StandardButtonsVisible", 1},
}};

} // namespace tandrel
