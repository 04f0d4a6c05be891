// What the file tools show: their questions and result lines, the listing wipe, and the screen
// each command finds when it starts.
#include <gtest/gtest.h>

#include "files/session.h"

namespace {

using filestest::inFileMenu;
using filestest::realCommands;
using filestest::TempDrive;

const int kLightBlue = 1, kWhite = 7, kRed = 4, kLightRed = 12;

// The first session stops at the question and the second answers it. They can share the drive
// because a session without realCommands deletes nothing, so the files still match when the second
// one runs.
TEST(RemoveFiles, QuestionAndResultCarryTheUpperCaseName) {
  TempDrive drive;
  qxtest::Harness asking, done;
  inFileMenu(asking, {"3", "2", "=b:*.bak"});
  // Commands are hooked in before inFileMenu, because that call plays the session.
  realCommands(done);
  EXPECT_EQ(asking.text(17, 5, 47), "Do you really want to DELETE B:*.BAK ( Y / N )?");
  inFileMenu(done, {"3", "2", "=b:*.bak", "y"});
  EXPECT_EQ(done.text(20, 15, 15), "B:*.BAK Deleted");
  EXPECT_EQ(done.cell(20, 15).fg, kRed);
  EXPECT_EQ(done.cell(20, 15).bg, kLightBlue);
  EXPECT_EQ(done.text(14, 4, 12), "            ");  // the frame was drawn afresh over DEL's report
}

// x is neither y nor N, so it does not count as a refusal: the screen is drawn again from its
// title, and row 17, where the question stood, shows the prompt for the target.
TEST(RemoveFiles, AnotherKeyStartsTheScreenOver) {
  TempDrive drive;
  qxtest::Harness h;
  inFileMenu(h, {"3", "2", "=b:*.bak", "x"});
  EXPECT_EQ(h.text(14, 4, 12), "DELETE FILES");
  EXPECT_EQ(h.text(15, 5, 40), "    Please type all drives and paths as ");
  EXPECT_EQ(h.cell(15, 9).fg, kLightRed);
  EXPECT_EQ(h.text(17, 5, 33), "Target drive, path and filename: ");
  EXPECT_EQ(h.row(18).find("Do you really"), std::string::npos);
}

TEST(RenameFiles, ResultLinesInUpperCase) {
  TempDrive drive;
  drive.write("old.txt", "text\r\n");
  qxtest::Harness h;
  // The real rename has to take place here, as the result lines are shown for a command that took
  // effect. The names are typed in lower case and come back in capitals.
  realCommands(h);
  inFileMenu(h, {"3", "3", "=b:", "=old.txt", "=new.txt"});
  EXPECT_EQ(h.text(18, 15, 24), "Old filename was OLD.TXT");
  EXPECT_EQ(h.text(20, 15, 23), "New filename is NEW.TXT");
  EXPECT_EQ(h.cell(20, 15).fg, kRed);
}

TEST(JoinFiles, ResultMessageAndTheScreensTheCommandsFind) {
  TempDrive drive;
  qxtest::Harness combine, merge;
  realCommands(combine);
  realCommands(merge);
  inFileMenu(combine, {"6", "2", "1", "=b:a.txt", "=b:b.txt", "=b:c"});
  EXPECT_EQ(combine.text(16, 4, 48), "Files B:A.TXT and B:B.TXT have been combined    ");
  EXPECT_EQ(combine.text(17, 4, 12), "in file: B:C");
  EXPECT_EQ(combine.cell(17, 13).fg, kLightRed);
  EXPECT_EQ(combine.runner.screensAtRun[4].at(11, 5).ch, U'Q');  // header still in view

  // Without a result name the second file is appended to the first, and the message says so.
  qxtest::Harness appended;
  realCommands(appended);
  inFileMenu(appended, {"6", "2", "1", "=b:a.txt", "=b:b.txt", "="});
  EXPECT_EQ(appended.text(17, 4, 18), "in file: B:A.TXT  ");

  inFileMenu(merge, {"6", "2", "2", "=b:a.txt", "=b:b.txt", "=b:sorted"});
  EXPECT_EQ(merge.text(16, 4, 42), "Files B:A.TXT and B:B.TXT have been MERGED");
  EXPECT_EQ(merge.text(17, 4, 17), "in file: B:SORTED");
  for (size_t run : {4, 5}) {  // both commands start on a cleared light blue screen
    const platform::Screen& screen = merge.runner.screensAtRun.at(run);
    EXPECT_EQ(screen.at(11, 5).ch, U' ');
    EXPECT_EQ(screen.at(11, 5).bg, kLightBlue);
    EXPECT_EQ(screen.cursorRow, 1);
  }
}

// The result lines on the panel drawn afresh over the names SKIVER listed; the columns beside
// the panel are the backdrop again, with nothing of that list left in them.
TEST(SplitFile, ResultLines) {
  TempDrive drive;
  qxtest::Harness h;
  h.runner.output = [](const std::string& line, platform::Screen& screen) {
    filestest::runDoscmd(line);
    qxtest::childWrite(screen,
                       "B:\\IN.1\nB:\\IN.2\nB:\\IN.3" + std::string(73, '-') + "\nB:\\IN.4\n");
  };
  inFileMenu(h, {"6", "1", "=b:in.txt", "=100"});
  EXPECT_EQ(h.text(16, 4, 56), "Your source file has been split into files with numbered");
  EXPECT_EQ(h.text(17, 4, 45), "extensions (ie. filename.1, filename.2, etc).");
  EXPECT_EQ(h.text(16, 5, 4), "our ");  // the NOTE line is gone
  for (int row = 13; row <= 22; ++row) {
    for (int col : {1, 80}) {
      EXPECT_EQ(h.text(row, col, 1), " ") << row << "," << col;
      EXPECT_EQ(h.cell(row, col).bg, kWhite) << row << "," << col;
    }
  }
}

TEST(FileCheck, WipeLeavesTheListingRightOfColumn40) {
  TempDrive drive;  // five files: four cells on row 19, one on row 20, the free space on 21
  qxtest::Harness h;
  inFileMenu(h, {"3", "1", "=b:*.*", "=b:x"});
  // This is the screen at the start of the COPY, after both names were asked for, so it shows what
  // the wipe for the second question left of the listing.
  const platform::Screen& screen = h.runner.screensAtRun.at(4);
  auto text = [&](int row, int col, int n) {
    std::string out;
    for (int c = col; c < col + n; ++c) out += static_cast<char>(screen.at(row, c).ch);
    return out;
  };
  // The wipe covers columns 3 to 40, 38 cells, and spares the frame at column 2. Row 20 had held
  // the fifth file, so its blanks prove the wipe.
  for (int row : {18, 20}) {
    EXPECT_EQ(screen.at(row, 1).bg, kWhite) << row;
    EXPECT_EQ(screen.at(row, 2).ch, U'║') << row;
    EXPECT_EQ(text(row, 3, 38), std::string(38, ' ')) << row;
  }
  // Four cells over 80 columns are 20 wide, so the third spans 41 to 60 and the fourth 61 to 80;
  // reading 37 columns from 44 stays right of the wiped part.
  EXPECT_NE(text(19, 44, 37), std::string(37, ' '));  // the third cell's tail and the fourth
  EXPECT_NE(text(21, 1, 40).find("Bytes free"), std::string::npos);
  EXPECT_EQ(text(19, 5, 20), "Target drive, path a");
}

TEST(KeywordLists, TheListNameBeforeAndAfterTheCommand) {
  TempDrive drive;
  for (std::string defaultDrive : {"", "B:"}) {
    qxtest::Harness h;
    realCommands(h);
    h.s.st.defaultDrive = defaultDrive;
    inFileMenu(h, {"7", "1", "=b:a.txt"});
    const std::string name = defaultDrive + "KWIC.TBL ";
    const platform::Screen& atRun = h.runner.screensAtRun.at(4);
    std::string prepared;
    // The words before the name are 29 characters, columns 4 to 32, so the name begins at 33. With
    // no default drive it is 9 characters including its blank, and the loop ends at column 41.
    for (int c = 4; c < 33 + static_cast<int>(name.size()); ++c)
      prepared += static_cast<char>(atRun.at(19, c).ch);
    EXPECT_EQ(prepared, "Prepared file will be called " + name);
    EXPECT_EQ(h.text(18, 7, 39), "Embedded string search list on file as ");
    EXPECT_EQ(h.text(18, 46, static_cast<int>(name.size())), name);
    EXPECT_EQ(h.cell(18, 46).fg, kWhite);
    EXPECT_EQ(h.text(14, 4, 49), "Keyword List Maker -- Embedded String Search List");
  }
}

TEST(NumberLines, OutputNameShownBeforeTheCommand) {
  TempDrive drive;
  qxtest::Harness h;
  inFileMenu(h, {"8", "=b:in.txt", "=out.txt"});
  EXPECT_EQ(h.text(21, 4, 42), "Line-numbered file will be called OUT.TXT ");
  EXPECT_EQ(h.text(19, 4, 37), "d:\\path\\filename.ext of output file: ");
  EXPECT_EQ(h.text(18, 4, 10), "          ");  // the input prompt was wiped
  // The key box is at the top here, which keeps row 21 clear; after a not-found message it can
  // cover the lower rows from column 41.
  EXPECT_EQ(h.text(4, 46, 27), "Type any key to continue...");
}

// The tree session stays out of the table because its command starts on the panel and not on a
// cleared screen. The last session comes from choice 1 of the main menu, the others from the file
// menu.
TEST(Directories, ScreensTheCommandsFind) {
  qxtest::Harness view, tree, list, dir;
  inFileMenu(view, {"2", "=a.txt"});
  inFileMenu(tree, {"1", "1", "c"});
  inFileMenu(list, {"1", "2", "=c:\\"});
  filestest::fromMainMenu(dir, "1", {"c", "=tmp"});
  struct Case {
    const char* name;
    const qxtest::Harness& h;
    int bg, cursorRow;
  } cases[] = {
      {"view: cleared to cyan", view, 3, 2},
      {"list: cleared to light blue", list, kLightBlue, 1},
      {"main-menu directory: cleared to white", dir, kWhite, 1},
  };
  for (const Case& c : cases) {
    const platform::Screen& screen = c.h.runner.screensAtRun.at(4);
    EXPECT_EQ(screen.at(12, 40).bg, c.bg) << c.name;
    EXPECT_EQ(screen.at(12, 40).ch, U' ') << c.name;
    EXPECT_EQ(screen.cursorRow, c.cursorRow) << c.name;
  }
  const platform::Screen& panel = tree.runner.screensAtRun.at(4);
  EXPECT_EQ(panel.at(19, 17).ch, U'S');  // "Sub Directories" under the panel
  EXPECT_EQ(panel.at(5, 50).ch, U'║');
  EXPECT_EQ(panel.cursorRow, 2);
}

// A command that did not take effect gets no result lines: its own message stays in view
// above the key wait.
TEST(ResultLines, OnlyWhenTheCommandTookEffect) {
  TempDrive drive;
  struct Case {
    const char* name;
    std::vector<std::string> items;
    std::string resultText;
  } cases[] = {
      {"remove", {"3", "2", "=b:one.bak", "y"}, "Deleted"},
      {"rename", {"3", "3", "=b:", "=in.txt", "=out.txt"}, "Old filename was"},
      {"split, size refused", {"6", "1", "=b:in.txt", "=lots"}, "has been split"},
      {"combine", {"6", "2", "1", "=b:a.txt", "=b:b.txt", "=b:c.txt"}, "have been combined"},
      {"merge, empty result", {"6", "2", "2", "=b:a.txt", "=b:b.txt", "="}, "MERGED"},
      {"keyword list", {"7", "2", "=b:a.txt"}, "Words-only search list"},
  };
  for (const Case& c : cases) {
    qxtest::Harness h;
    // This command writes a message and changes no file, so the drive holds nothing to back a
    // result line: one.bak is still there, and no c.txt has appeared.
    h.runner.output = [](const std::string&, platform::Screen& screen) {
      qxtest::childWrite(screen, "refused by the tool");
    };
    inFileMenu(h, c.items);
    std::string shown;
    for (int row = 1; row <= 25; ++row) shown += h.row(row);
    // The result text must be missing and the command's message must have survived, which a
    // freshly drawn panel could wipe out.
    EXPECT_EQ(shown.find(c.resultText), std::string::npos) << c.name;
    EXPECT_NE(shown.find("refused by the tool"), std::string::npos) << c.name;
    EXPECT_EQ(filestest::landing(h), "key wait") << c.name;
  }
}

// A list file left empty by a failed filter is no search list.
TEST(KeywordLists, AnEmptiedListGetsNoResultLine) {
  TempDrive drive;
  drive.write("KWIC.TBL", "<old>\r\n");
  qxtest::Harness h;
  // The command empties a list that had text in it, so the file exists afterwards but has no
  // entries. The lambda holds the drive by reference; the drive is declared before the harness and
  // outlives it.
  h.runner.output = [&](const std::string&, platform::Screen& screen) {
    drive.write("KWIC.TBL", "");
    qxtest::childWrite(screen, "filtra: the filter failed");
  };
  h.s.st.defaultDrive = "B:";
  inFileMenu(h, {"7", "2", "=b:a.txt"});
  std::string shown;
  for (int row = 1; row <= 25; ++row) shown += h.row(row);
  EXPECT_EQ(shown.find("on file as"), std::string::npos);
  EXPECT_NE(shown.find("filtra: the filter failed"), std::string::npos);
  EXPECT_EQ(filestest::landing(h), "key wait");
}

// Result lines and the commands' messages in the lower panel are never under the key box.
TEST(KeyBox, LeavesTheMessagesWhole) {
  TempDrive drive;
  drive.write("old.txt", "text\r\n");
  const std::string refusal = "Output file is also an input of this line, nothing done";
  struct Case {
    const char* name;
    std::vector<std::string> items;
    std::string whole;
  } cases[] = {
      {"conversion onto its source", {"4", "1", "=b:in.txt", "=b:in.txt"}, refusal},
      {"case conversion onto its source", {"5", "1", "=b:in.txt", "=b:in.txt"}, refusal},
      {"copy onto itself", {"3", "1", "=b:in.txt", "=b:in.txt"}, refusal},
      {"rename", {"3", "3", "=b:", "=old.txt", "=renamed.txt"}, "New filename is RENAMED.TXT"},
  };
  for (const Case& c : cases) {
    qxtest::Harness h;
    // runDoscmd throws the processor's output away, so the refusal is written onto the screen by
    // hand. Lines that begin with REN get none, because the rename succeeds and has its own result
    // lines.
    h.runner.output = [&](const std::string& line, platform::Screen& screen) {
      filestest::runDoscmd(line);
      if (line.rfind("REN", 0) != 0) qxtest::childWrite(screen, refusal);
    };
    inFileMenu(h, c.items);
    std::string shown;
    // The rows are joined at full width, so a message that is broken over two rows or partly
    // covered by the box is not found in one piece.
    for (int row = 13; row <= 22; ++row) shown += h.row(row);
    EXPECT_NE(shown.find(c.whole), std::string::npos) << c.name;
    EXPECT_EQ(h.text(4, 46, 27), "Type any key to continue...") << c.name;
  }
}

// A file a killed run left under this run's temporary name is never sorted: the merge takes the
// next name, and when its COPY writes nothing it stops there.
TEST(MergeFiles, AFileLeftUnderTheTemporaryNameIsNeverSorted) {
  TempDrive drive;
  const std::string left = filestest::mergeTemp();
  drive.write(left, "old\r\nmerge\r\n");
  qxtest::Harness h;
  h.s.st.defaultDrive = "B:";
  inFileMenu(h, {"6", "2", "2", "=b:a.txt", "=b:b.txt", "=b:c.txt"});  // the COPY writes nothing
  EXPECT_EQ(filestest::toolLines(h),
            std::vector<std::string>{"COPY b:a.txt+b:b.txt B:" + left + ".1"});
  EXPECT_EQ(filestest::landing(h), "key wait");
  EXPECT_TRUE(std::filesystem::exists(drive.dir / left));  // not this run's, so not removed
}

}  // namespace
