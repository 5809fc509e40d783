// Host path texts at the root and below it.
#include <gtest/gtest.h>

#include "host_paths.h"

TEST(HostPaths, ParentBaseNameAndJoin) {
    struct Case {
        const char* path;
        const char* parent;
        const char* base;
    };
    const Case cases[] = {
        {"/srv/bbs/UPLOADS", "/srv/bbs", "UPLOADS"}, {"/UPLOADS", "/", "UPLOADS"},
        {"UPLOADS", "/", "UPLOADS"},                 {"/srv/bbs/", "/srv/bbs", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host_parent(c.path), c.parent) << c.path;
        // With no slash, rfind gives npos and npos + 1 wraps to 0, so "UPLOADS" comes back whole.
        EXPECT_EQ(host_base_name(c.path), c.base) << c.path;
    }
    EXPECT_EQ(host_join("/", "x"), "/x");
    EXPECT_EQ(host_join("/srv/bbs", "x"), "/srv/bbs/x");
    // An empty folder still gets the slash, so the result is a path at the root, not a relative
    // name.
    EXPECT_EQ(host_join("", "x"), "/x");
    std::string path = "/srv";
    append_host_name(path, "bbs");
    append_host_name(path, ".copy-XXXXXX");
    EXPECT_EQ(path, "/srv/bbs/.copy-XXXXXX");
}
