/*
 * Finds the desktop application that opens a file, from its name alone: the extension gives a MIME
 * type, that type and its ancestors go to the mimeapps lookup, and the desktop entry it names is
 * parsed into a name and an Exec line split into arguments. fillFieldCodes later puts a file into
 * those arguments. associatedProgram condenses the lookup to a display name; isProgramName uses
 * the type alone.
 */
#include "qtplatform/shell/DesktopApps.h"

#include "shared/ShellLookup.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTextStream>

namespace tandrel {

namespace {

const QString kUnknownApplication = QStringLiteral("Unknown application");
const QString kGenericBinary = QStringLiteral("application/octet-stream");

// The escapes of a desktop entry's string values: \s, \n, \t, \r and \\.
QString unescapeValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash that ends the value has nothing to escape and is kept as it is.
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[++i];
        if (next == u's')
            out += u' ';
        else if (next == u'n')
            out += u'\n';
        else if (next == u't')
            out += u'\t';
        else if (next == u'r')
            out += u'\r';
        else if (next == u'\\')
            out += u'\\';
        else
            out += QString(u'\\') + next; // not ours: the Exec quoting rules read it later
    }
    return out;
}

QMimeType typeOfName(const QString& fileName) {
    static const QMimeDatabase db;
    // MatchExtension reads only the name, never contents, so a file that is not here still gets a
    // type.
    return db.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
}

} // namespace

QStringList splitExecLine(const QString& exec) {
    QStringList args;
    QString current;
    bool inArg = false;
    bool quoted = false;
    // Example: prog "a b" c gives prog, a b and c; an unclosed quote runs to the end and its text
    // still becomes the last argument.
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == u'"')
                quoted = false;
            else if (c == u'\\' && i + 1 < exec.size())
                current += exec[++i];
            else
                current += c;
        } else if (c == u'"') {
            quoted = true;
            inArg = true;
        } else if (c == u' ' || c == u'\t') {
            if (inArg)
                args << current;
            current.clear();
            inArg = false;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (inArg)
        args << current;
    return args;
}

FilledExec fillFieldCodes(const QStringList& args, const QString& file) {
    FilledExec filled;
    for (const QString& arg : args) {
        QString out;
        bool dropped = false;
        // Example with file /tmp/a.txt: --open=%f gives --open=/tmp/a.txt, a%kb gives ab, and a
        // trailing lone percent is kept.
        for (qsizetype i = 0; i < arg.size(); ++i) {
            if (arg[i] != u'%' || i + 1 == arg.size()) {
                out += arg[i];
                continue;
            }
            const QChar code = arg[++i];
            if (code == u'%') {
                out += u'%';
            } else if (QStringLiteral("fFuU").contains(code)) {
                out += file;
                filled.filePlaced = true;
            } else if (arg.size() == 2) {
                dropped = true; // "%i", "%c", "%k" alone: nothing to give
            }
        }
        if (!dropped)
            filled.args << out;
    }
    return filled;
}

std::optional<DesktopApp> readDesktopEntry(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QTextStream in(&file);
    bool inGroup = false;
    bool found = false;
    DesktopApp app;
    app.id = QFileInfo(path).fileName();
    app.desktopFile = path;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(u'[')) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            // Once any [Desktop Entry] header was seen the file counts, even if a later group
            // switches reading off again.
            found = found || inGroup;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Keys outside the group and lines with no key are skipped, as are comment lines even when
        // they contain =.
        if (!inGroup || eq <= 0 || line.startsWith(u'#'))
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = unescapeValue(line.mid(eq + 1).trimmed());
        // Keys are compared whole, so localised ones such as Name[de] are ignored.
        if (key == QLatin1String("Name"))
            app.name = value;
        else if (key == QLatin1String("Exec"))
            app.exec = splitExecLine(value);
        else if (key == QLatin1String("Hidden") && value == QLatin1String("true"))
            return std::nullopt;
    }
    if (!found)
        return std::nullopt;
    return app;
}

std::optional<DesktopApp> defaultApplicationFor(const QString& fileName) {
    const QMimeType type = typeOfName(fileName);
    // An unknown extension yields the default type, which says nothing about the file, so no
    // lookup follows.
    if (!type.isValid() || type.isDefault())
        return std::nullopt;
    std::vector<std::string> mimes{type.name().toStdString()};
    // Every type descends from the generic binary one; a program registered for that opens
    // anything and says nothing about this file.
    for (const QString& parent : type.allAncestors())
        if (parent != kGenericBinary)
            mimes.push_back(parent.toStdString());
    const std::string entry = findDefaultApplication(mimes, MimeAppsSearch::fromEnvironment());
    if (entry.empty())
        return std::nullopt;
    return readDesktopEntry(QString::fromStdString(entry));
}

QString associatedProgram(const QString& fileName) {
    const std::optional<DesktopApp> app = defaultApplicationFor(fileName);
    if (!app)
        return kUnknownApplication;
    // Example: Exec /usr/bin/gedit %U gives gedit; only an entry with no usable Exec falls back to
    // its Name.
    if (!app->exec.isEmpty()) {
        const QString program = QFileInfo(app->exec.front()).fileName();
        if (!program.isEmpty())
            return program;
    }
    return app->name.isEmpty() ? kUnknownApplication : app->name;
}

bool isProgramName(const QString& fileName) {
    const QMimeType type = typeOfName(fileName);
    // inherits also matches types that derive from these, so a subtype of an executable counts
    // too.
    for (const char* program :
         {"application/x-executable", "application/x-ms-dos-executable", "application/x-msdownload",
          "application/vnd.microsoft.portable-executable", "application/x-msi"})
        if (type.inherits(QLatin1String(program)))
            return true;
    return false;
}

} // namespace tandrel
