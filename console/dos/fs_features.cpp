#include "fs_features.h"

#include <cstdlib>
#include <string_view>

namespace {

struct Lacking {
    bool renameNoReplace = false, hardLinks = false, kernelCopy = false;
};

Lacking readLacking() {
    Lacking lacking;
    const char* text = std::getenv("MARSHLIGHT_FS_LACKS");
    std::string_view list = text != nullptr ? text : "";
    while (!list.empty()) {
        std::size_t comma = list.find(',');
        std::string_view word = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        if (word == "rename-noreplace") lacking.renameNoReplace = true;
        if (word == "hard-links") lacking.hardLinks = true;
        if (word == "kernel-copy") lacking.kernelCopy = true;
    }
    return lacking;
}

}  // namespace

bool fs_lacks(FsFeature feature) {
    const Lacking lacking = readLacking();   // read each time: a test may change it
    switch (feature) {
    case FsFeature::rename_noreplace: return lacking.renameNoReplace;
    case FsFeature::hard_links: return lacking.hardLinks;
    case FsFeature::kernel_copy: return lacking.kernelCopy;
    }
    return false;
}
