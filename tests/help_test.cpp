// Every program explains itself: --help, -h, /? and --version print their text and exit
// 0; a program that takes no arguments refuses any other with its usage on standard
// error and exit code 2. Either way every file of the folder stays byte for byte.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

namespace fs = std::filesystem;

struct Program {
    std::string name;
    std::string usage;    // the first line of --help
    bool takesArguments;
};

const std::vector<Program> programs = {
    {"SORTDESK", "usage: SORTDESK NODE-DIRECTORY", true},
    {"QUILLPAD", "usage: QUILLPAD", false},
    {"RECFORGE", "usage: RECFORGE", false},
    {"move", "usage: move [/B] source [target]", true},
    {"ARCNOTES", "usage: ARCNOTES=COMMENT-FILE ARCNOTES", false},
    {"XFERTRIM", "usage: XFERTRIM", false},
    {"pkzip", "usage: pkzip -z [-k] archive < comment", true},
};

// A main BBS directory with what each program would change: a notefile and the rawnote
// RECFORGE would rebuild it from, a priv.dat with a deleted record, an archive and a
// comment file, SORTDESK's node files.
struct Folder {
    harness::ScratchDir dir;
    Folder() {
        dir.write("notefile", std::string(80, 'N'));
        dir.write("rawnote", "a line QUILLPAD never saw\r\n");
        std::string kept(95, 'k'), deleted(95, 'd');
        deleted[84] = '*';
        dir.write("priv.dat", kept + deleted);
        dir.write("ZIPCMT.TXT", "comment\r\n");
        dir.write("A.ZIP", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
        dir.write("NODE1/srconfig", "1\r\n2\r\nC:\\\r\n");
        dir.write("UPLOADS", "FILE.ZIP  a description\r\n");
    }
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> all;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
            all[entry.path().string()] = entry.is_regular_file() ? dir.read(fs::relative(entry.path(), dir.path()))
                                                                  : "(folder)";
        return all;
    }
    harness::RunResult run(const Program& program, const std::vector<std::string>& arguments) const {
        std::vector<std::string> argv = {harness::bin(program.name)};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return harness::run(argv, dir.path(), {"ARCNOTES=ZIPCMT.TXT", "DOS_DRIVES=C=" + dir.path()});
    }
};

TEST(Help, EveryWordPrintsItsTextAndChangesNothing) {
    for (const Program& program : programs) {
        Folder folder;
        const auto before = folder.files();
        for (const std::string word : {"--help", "-h", "/?"}) {
            SCOPED_TRACE(program.name + " " + word);
            auto result = folder.run(program, {word});
            EXPECT_EQ(result.exit_code, 0);
            EXPECT_EQ(result.out.substr(0, program.usage.size() + 1), program.usage + "\n");
            EXPECT_NE(result.out.find("man "), std::string::npos) << result.out;
            EXPECT_EQ(result.err, "");
        }
        auto version = folder.run(program, {"--version"});
        EXPECT_EQ(version.exit_code, 0) << program.name;
        EXPECT_EQ(version.out.substr(0, program.name.size() + 14), program.name + " (Marshlight) ");
        EXPECT_EQ(folder.files(), before) << program.name;
    }
}

TEST(Help, ProgramsWithoutArgumentsRefuseOneAndChangeNothing) {
    for (const Program& program : programs) {
        if (program.takesArguments) continue;
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"X"}, {"--helpme"}, {"--help", "more"}, {""}}) {
            SCOPED_TRACE(program.name + " " + (arguments[0].empty() ? "''" : arguments[0]));
            Folder folder;
            const auto before = folder.files();
            auto result = folder.run(program, arguments);
            EXPECT_EQ(result.exit_code, 2);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err.rfind(program.usage + " ", 0), 0u) << result.err;
            EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
            EXPECT_EQ(folder.files(), before);
        }
    }
}

}  // namespace
