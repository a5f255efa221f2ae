#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>

#include "shell/configuration.h"
#include "shell/ui/qt_message_service.h"
#include "shell/ui/setinit.h"
#include "shell/user_manual.h"
#include "support/engine.h"
#include "support/real_dialogs.h"
#include "support/window_test.h"

namespace kyt {
namespace {

using test::click;
using test::control;
using test::readFile;

class SetupWindow : public test::WindowTest {
protected:
    SetupWindow()
    {
        state.config.ConfigPath = dir.file("Kyt.ini");
        test::writeFile(databaseFile, "only its existence matters to the setup window");
        window.show();
    }

    void fill(const std::string& code, const std::string& email, const std::string& path)
    {
        control<QLineEdit>(&window, "Text1")->setText(QString::fromStdString(code));
        control<QLineEdit>(&window, "Text2")->setText(QString::fromStdString(email));
        control<QLineEdit>(&window, "Text3")->setText(QString::fromStdString(path));
    }

    std::string databaseFile = dir.file("kyt.db");
    setinit window{state};
};

// Each refusal writes nothing and focuses its field; a file that cannot be written is told, not
// celebrated. Codes longer than three characters of any kind are accepted, and a typed relative path is
// stored in full (the procedure's own test holds the file's casing).
TEST_F(SetupWindow, RefusesFocusingTheFieldOrWritesSixLines)
{
    const std::string configPath = state.config.ConfigPath;
    const struct {
        const char* code;
        const char* email;
        const char* path;
        const char* text;  // its opening
        const char* title;
        const char* focus;  // after a refusal
    } cases[] = {
        {"1QP", "tpo@college.edu", "missing.db", "Database file not found.", "", "Text3"},
        {"1Q", "bad", "missing.db", "Database file not found.", "", "Text3"},  // the database is checked first
        {"1Q", "tpo@college.edu", "kyt.db", " Invalid region and College code ", "Error", "Text1"},
        {"1QP", "tpo@college", "kyt.db", " Invalid Email ID ", "Error", "Text2"},
        {"4so-2024", "Placement.Cell@College.EDU", "kyt.db", "Kyt.ini could not be written.", "Error", nullptr},
        {"4so-2024", "Placement.Cell@College.EDU", "kyt.db", "Init file created.\n Please Restart Kyt.", "Success",
         nullptr},
    };
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const bool created = std::string(c.title) == "Success";
        state.config.ConfigPath = created ? configPath : dir.file(c.focus ? "Kyt.ini" : "no-such-folder/Kyt.ini");
        messages.clear();
        messages.setNextAnswer(MsgAnswer::No);  // a missing database is not to be made here
        fill(c.code, c.email, c.path);
        click(&window, "Command1");
        const bool asked = std::string(c.path) == "missing.db";
        ASSERT_EQ(messages.messages().size(), asked ? 2u : 1u);
        if (asked) {
            EXPECT_EQ(messages.messages()[0].buttons, MsgButtons::YesNo);
        }
        EXPECT_EQ(messages.last().text.substr(0, std::string(c.text).size()), c.text);
        EXPECT_EQ(messages.last().title, c.title);
        EXPECT_EQ(messages.last().icon, created ? MsgIcon::Information : MsgIcon::Critical);
        if (c.focus) {
            EXPECT_EQ(window.focusWidget(), control<QLineEdit>(&window, c.focus));
        }
        EXPECT_EQ(std::filesystem::exists(configPath), created);
        EXPECT_EQ(window.isVisible(), !created);
    }
    std::filesystem::current_path(previous);
    EXPECT_EQ(readFile(configPath), test::configText({"4SO-2024", "placement.cell@college.edu", databaseFile,
                                                      ProgramFolder(), ProgramFolder(), ProgramFile()}));
    // Yes makes the new database, once the other boxes are right, and the file names it.
    messages.clear();
    messages.setNextAnswer(MsgAnswer::Yes);
    fill("1QP", "tpo@college.edu", dir.file("new.db"));
    click(&window, "Command1");
    EXPECT_EQ(messages.last().title, "Success");
    EXPECT_TRUE(FileExists(dir.file("new.db")));
    EXPECT_NE(readFile(configPath).find(dir.file("new.db")), std::string::npos);
}

// "a server": the address must be a server's, hold no password, and name a Kyt database Kyt can open;
// then it is line 3 as typed. Locating a file is for files only.
TEST_F(SetupWindow, AServerAddressIsCheckedThenWritten)
{
    control<QRadioButton>(&window, "optServer")->setChecked(true);
    EXPECT_FALSE(control<QPushButton>(&window, "Command4")->isEnabled());
    const std::pair<std::string, const char*> refused[] = {
        {"kyt.db", "Enter the address of the database on the server"},
        {"postgresql://officer:secret@server/kyt", "Leave the password out of the address"},
        {"postgresql:///kyt?host=" + dir.file("no-server"), "Kyt cannot use the database on the server.\nCannot connect"},
    };
    for (const auto& [address, text] : refused) {
        messages.clear();
        fill("1QP", "tpo@college.edu", address);
        click(&window, "Command1");
        ASSERT_EQ(messages.messages().size(), 1u) << address;
        EXPECT_EQ(messages.last().text.substr(0, std::string(text).size()), text);
        EXPECT_EQ(window.focusWidget(), control<QLineEdit>(&window, "Text3"));
        EXPECT_FALSE(std::filesystem::exists(state.config.ConfigPath));
    }
    if (!test::onServer())
        return;
    const std::string address = test::makeDatabase(dir);
    messages.clear();
    fill("1QP", "tpo@college.edu", " " + address + " ");
    click(&window, "Command1");
    EXPECT_EQ(messages.last().title, "Success");
    EXPECT_EQ(test::crlfLines(readFile(state.config.ConfigPath)).at(2), address);
}

TEST_F(SetupWindow, LocateAndHelpThroughTheRealDialogsAndCancel)
{
    window.chooseDatabaseFile = [] { return QString(); };  // cancelled: the typed path stays
    control<QLineEdit>(&window, "Text3")->setText("/typed/by/hand.db");
    click(&window, "Command4");
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.last().text, "Please select a file");
    EXPECT_EQ(control<QLineEdit>(&window, "Text3")->text(), "/typed/by/hand.db");

    window.chooseDatabaseFile = nullptr;
    QtMessageService shown;
    state.session.Messages = &shown;
    test::RealDialogs dialogs;
    dialogs.chooseFile(QString::fromStdString(databaseFile)).click(QMessageBox::Ok);
    click(&window, "Command4");
    click(&window, "Command3");
    ASSERT_TRUE(dialogs.allAnswered());
    EXPECT_EQ(control<QLineEdit>(&window, "Text3")->text().toStdString(), databaseFile);
    EXPECT_EQ(dialogs.seen().at(1).title, "Help");
    EXPECT_TRUE(dialogs.seen().at(1).text.ends_with("\n\n" + UserManualLine())) << dialogs.seen().at(1).text;
    EXPECT_TRUE(window.isVisible());
    click(&window, "Command2");  // Cancel
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(std::filesystem::exists(state.config.ConfigPath));
}

}  // namespace
}  // namespace kyt
