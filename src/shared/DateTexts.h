#pragma once
// The date texts that the synchronisation stores. Kept apart from LocalFiles.h because they
// need Qt's calendar types, and the engine must compile without Qt.

#include <QDateTime>
#include <string>
#include <string_view>

namespace tandrel {

// Exactly "yyyy-MM-dd hh:mm" (24-hour clock), in local time. Throws ConversionError.
QDateTime strToDateTimeYMD(std::string_view text);
// The text strToDateTimeYMD reads back.
std::string dateTimeToStrYMD(const QDateTime& when);

} // namespace tandrel
