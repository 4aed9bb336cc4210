/*
 * Writes a zip archive from a list of ZipEntry with libzip, replacing any existing file, and
 * stores each entry's Unix mode so that links and permissions reach the unpacking tests as
 * written.
 */
#include "support/ZipMaker.h"

#include <stdexcept>
#include <zip.h>

namespace testsupport {

void makeZip(const std::filesystem::path& archive, const std::vector<ZipEntry>& entries) {
    int error = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za)
        throw std::runtime_error("cannot create " + archive.string());
    for (const ZipEntry& e : entries) {
        zip_int64_t index;
        // A name ending in '/' becomes a folder entry, and its data is not used.
        if (!e.name.empty() && e.name.back() == '/') {
            index = zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // libzip copies nothing until zip_close: the data must stay alive until then.
            zip_source_t* src = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
            // With ZIP_FL_OVERWRITE, a later entry with the same name replaces an earlier one.
            index = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            // A failed add leaves the source with the caller, so it is freed here.
            if (index < 0)
                zip_source_free(src);
        }
        // Unix tools read the mode from the high 16 bits of the external attributes: 0120777 << 16
        // marks a symbolic link.
        if (index < 0 || zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0,
                                                          ZIP_OPSYS_UNIX, e.mode << 16) != 0) {
            const std::string why = zip_strerror(za);
            // Drops the open archive without writing anything.
            zip_discard(za);
            throw std::runtime_error("cannot add " + e.name + ": " + why);
        }
    }
    // zip_close is where the archive is written; if it fails the handle is still open, hence the
    // discard.
    if (zip_close(za) != 0) {
        const std::string why = zip_strerror(za);
        zip_discard(za);
        throw std::runtime_error("cannot write " + archive.string() + ": " + why);
    }
}

} // namespace testsupport
