#include "platform/zip/ZipWriter.h"

#include <zip.h>

namespace platform {

namespace {

std::string errorText(zip_t* z) {
    return zip_strerror(z);
}

} // namespace

void writeZip(const std::string& archive, const std::vector<ZipEntry>& entries) {
    int code = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) {
        zip_error_t err;
        zip_error_init_with_code(&err, code);
        const std::string text = zip_error_strerror(&err);
        zip_error_fini(&err);
        throw ZipError("Cannot create " + archive + ": " + text);
    }
    for (const ZipEntry& e : entries) {
        // Length -1: the whole file, read when the archive is written on close.
        zip_source_t* src = zip_source_file(z, e.sourceFile.c_str(), 0, -1);
        if (!src || zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            const std::string text = errorText(z);
            if (src)
                zip_source_free(src);
            zip_discard(z);
            throw ZipError("Cannot add " + e.sourceFile + " to " + archive + ": " + text);
        }
    }
    // libzip writes a temporary file next to the archive and renames it over on success.
    if (zip_close(z) < 0) {
        const std::string text = errorText(z);
        zip_discard(z);
        throw ZipError("Cannot write " + archive + ": " + text);
    }
}

} // namespace platform
