#include "zip_comment.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t maxComment = 65535;
constexpr std::size_t endRecordLength = 22;   // end of central directory, without comment

std::string errorText(zip_error_t* error) {
    std::string text = zip_error_strerror(error);
    zip_error_fini(error);
    return text;
}

// Reads the whole contents of a (kept) libzip source back into `out`.
bool readSource(zip_source_t* source, std::string& out, std::string& problem) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(source, &stat) < 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        zip_source_open(source) < 0) {
        problem = zip_error_strerror(zip_source_error(source));
        return false;
    }
    out.resize(stat.size);
    zip_uint64_t done = 0;
    while (done < stat.size) {
        zip_int64_t got = zip_source_read(source, out.data() + done, stat.size - done);
        if (got <= 0) break;
        done += static_cast<zip_uint64_t>(got);
    }
    zip_source_close(source);
    if (done != stat.size) {
        problem = "the rewritten archive could not be read back";
        return false;
    }
    return true;
}

}  // namespace

// libzip accepts only ASCII or UTF-8 comments, but BBS comments carry code page 437 art
// and ANSI colour sequences. So libzip rewrites the archive with a placeholder comment of
// the same length, and the placeholder, which is the very end of the archive, is then
// overwritten with the real bytes.
bool replaceArchiveComment(const std::string& archive, const std::string& comment,
                           std::string& result, std::string& problem) {
    if (comment.size() > maxComment) {
        problem = "the comment is longer than 65,535 bytes";
        return false;
    }
    const std::string placeholder(comment.size(), 'x');

    zip_error_t error;
    zip_error_init(&error);
    // The source owns a malloc'd copy: libzip 1.7 frees the original buffer when it
    // commits the rewrite, whatever the buffer's free flag says.
    if (archive.empty()) {
        problem = "an empty file, not a ZIP archive";
        return false;
    }
    void* copy = std::malloc(archive.size());
    if (copy == nullptr) {
        problem = "not enough memory for the archive";
        return false;
    }
    std::memcpy(copy, archive.data(), archive.size());
    zip_source_t* source = zip_source_buffer_create(copy, archive.size(), 1, &error);
    if (source == nullptr) {
        std::free(copy);
        problem = errorText(&error);
        return false;
    }
    zip_t* zip = zip_open_from_source(source, 0, &error);
    if (zip == nullptr) {
        zip_source_free(source);
        problem = "not a ZIP archive (" + errorText(&error) + ")";
        return false;
    }
    zip_error_fini(&error);
    zip_source_keep(source);

    bool done = false;
    if (zip_get_num_entries(zip, 0) <= 0) {
        // libzip would write no archive at all for one without entries.
        problem = "holds no files; an archive without files is left as it is";
    } else if (zip_set_archive_comment(zip, comment.empty() ? nullptr : placeholder.data(),
                                       static_cast<zip_uint16_t>(comment.size())) < 0) {
        problem = zip_strerror(zip);
    } else if (zip_close(zip) < 0) {
        problem = zip_strerror(zip);
    } else {
        zip = nullptr;
        done = readSource(source, result, problem);
    }
    if (zip != nullptr) zip_discard(zip);
    zip_source_free(source);
    if (!done) return false;

    // The end record must be the last thing in the archive, its comment the placeholder.
    const std::size_t length = comment.size();
    const std::size_t size = result.size();
    if (size < length + endRecordLength ||
        result.compare(size - length - endRecordLength, 4, "PK\x05\x06") != 0 ||
        static_cast<unsigned char>(result[size - length - 2]) != (length & 0xFF) ||
        static_cast<unsigned char>(result[size - length - 1]) != (length >> 8) ||
        result.compare(size - length, length, placeholder) != 0) {
        problem = "the rewritten archive does not end in its comment";
        return false;
    }
    result.replace(size - length, length, comment);
    return true;
}
