/*
 * Reads and writes the synchronisation's local date-time text, to the minute. Any text that is not
 * exactly of the stored shape is rejected with ConversionError.
 */
#include "shared/DateTexts.h"

#include "shared/ConversionError.h"

namespace tandrel {

namespace {

int twoDigits(std::string_view s, std::size_t pos) {
    return (s[pos] - '0') * 10 + (s[pos + 1] - '0');
}

} // namespace

QDateTime strToDateTimeYMD(std::string_view text) {
    static constexpr std::string_view kShape = "dddd-dd-dd dd:dd";
    bool fits = text.size() == kShape.size();
    // The text is checked character by character first, so twoDigits below only ever sees digits.
    for (std::size_t i = 0; fits && i < kShape.size(); ++i)
        fits = kShape[i] == 'd' ? (text[i] >= '0' && text[i] <= '9') : text[i] == kShape[i];
    if (fits) {
        const int year = twoDigits(text, 0) * 100 + twoDigits(text, 2);
        const QDate date(year, twoDigits(text, 5), twoDigits(text, 8));
        const QTime time(twoDigits(text, 11), twoDigits(text, 14));
        // The shape alone is not enough: "2023-02-30 12:00" fits it, but QDate rejects that date,
        // so the text throws.
        if (date.isValid() && time.isValid())
            return QDateTime(date, time);
    }
    throw ConversionError("'" + std::string(text) + "' is not a valid date and time");
}

std::string dateTimeToStrYMD(const QDateTime& when) {
    return when.toString(QStringLiteral("yyyy-MM-dd hh:mm")).toStdString();
}

} // namespace tandrel
