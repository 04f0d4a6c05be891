// ED with recording scripts in place of editors: which editor is chosen, the words it gets,
// the file name found through the drives, and the plain line when there is no editor.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "../branchx/run_program.h"

namespace fs = std::filesystem;

namespace {

const std::string kEd = QX_LIBEXEC_DIR "/ed";

// root stands first because members are initialised in the order they are declared and the other
// paths are built from it. The constructor removes what an earlier run with the same process id
// may have left.
struct Sandbox {
  fs::path root = fs::temp_directory_path() / ("ed-test-" + std::to_string(::getpid()));
  fs::path bin = root / "bin", drive = root / "drive", log = root / "args.log";
  Sandbox() {
    fs::remove_all(root);
    fs::create_directories(bin);
    fs::create_directories(drive / "letters");
    std::ofstream(drive / "letters" / "letter.txt") << "Dear\n";
  }
  ~Sandbox() { fs::remove_all(root); }
  // An "editor" that writes its name and each of its arguments on a line of the log.
  std::string recorder(const std::string& name) {
    fs::path p = bin / name;
    // The script needs only shell built-ins, as PATH normally holds nothing but bin. "$@" in
    // quotes keeps an argument with blanks on one line. The stream is a temporary, so the file is
    // closed before anything runs it.
    std::ofstream(p) << "#!/bin/sh\n{ echo " << name
                     << "; for a in \"$@\"; do echo \"$a\"; done; } >" << log.string() << "\n";
    fs::permissions(p, fs::perms::owner_all);
    return p.string();
  }
  kittest::Result run(const std::vector<std::string>& args,
                      std::map<std::string, std::string> env) {
    // Without this, a run that starts no editor would show the log of the one before.
    fs::remove(log);
    // emplace leaves a key that is already there, so what the caller puts in env wins over these
    // defaults.
    env.emplace("QUARLEX_DRIVE_B", drive.string());
    env.emplace("QUARLEX_CURRENT_DRIVE", "B");
    env.emplace("PATH", bin.string());
    env.emplace("VISUAL", "\x01");
    env.emplace("EDITOR", "\x01");
    return kittest::runProgram(kEd, args, env);
  }
  std::string recorded() { return kittest::slurp(log.string()); }
};

}  // namespace

// The order tried is VISUAL, EDITOR, editor, nano. The value of VISUAL is cut at blanks and tabs
// into a command and its arguments, with the file added last. NEW.TXT does not exist yet: it keeps
// its typed capitals, while its directory is found as letters.
TEST(Ed, ChoosesTheEditorAndPassesTheFileFoundThroughTheDrives) {
  Sandbox s;
  std::string visual = s.recorder("visual"), editor = s.recorder("myeditor");
  s.recorder("editor");
  s.recorder("nano");
  std::string letter = (s.drive / "letters" / "letter.txt").string();
  std::string fresh = (s.drive / "letters" / "NEW.TXT").string();
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    std::string file;
    std::string recorded;
  };
  const Case cases[] = {
      {"VISUAL first, its words kept",
       {{"VISUAL", visual + "  --wait\t-x"}, {"EDITOR", editor}},
       "LETTERS\\LETTER.TXT",
       "visual\n--wait\n-x\n" + letter + "\n"},
      {"EDITOR by name on PATH",
       {{"EDITOR", "myeditor"}},
       "b:\\letters\\Letter.txt",
       "myeditor\n" + letter + "\n"},
      {"a VISUAL that is not there gives way",
       {{"VISUAL", "nosuch"}, {"EDITOR", "myeditor"}},
       "LETTERS/LETTER.TXT",
       "myeditor\n" + letter + "\n"},
      {"editor before nano", {}, "LETTERS\\NEW.TXT", "editor\n" + fresh + "\n"},
  };
  for (const Case& c : cases) {
    kittest::Result r = s.run({c.file}, c.env);
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    EXPECT_EQ(s.recorded(), c.recorded) << c.what;
  }
  // With editor gone, nano is the next one found.
  fs::remove(s.bin / "editor");
  s.run({"LETTERS\\LETTER.TXT"}, {});
  EXPECT_EQ(s.recorded(), "nano\n" + letter + "\n");
}

TEST(Ed, SaysPlainlyWhenThereIsNoEditorOrNoSuchDrive) {
  Sandbox s;
  // PATH names ED's own directory and not bin, so the name ed in EDITOR would lead back to this
  // program.
  kittest::Result r = s.run({"LETTER.TXT"}, {{"EDITOR", "ed"}, {"PATH", QX_LIBEXEC_DIR}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "ed: no editor found: install one (apt-get install nano) or set EDITOR to the command "
            "of your editor\n")
      << "ED itself is never taken for the editor";
  // nano is there now, so the messages below come from the file name; the empty log shows that the
  // last run started no editor.
  s.recorder("nano");
  r = s.run({"Q:LETTER.TXT"}, {});
  EXPECT_EQ(r.err, "ed: Q:LETTER.TXT: invalid drive specification\n");
  r = s.run({"NOWHERE\\LETTER.TXT"}, {});
  EXPECT_EQ(r.err, "ed: NOWHERE\\LETTER.TXT: path not found\n");
  EXPECT_EQ(s.recorded(), "");
}
