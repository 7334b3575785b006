/*
 * Tests the profile store that keeps FTP site settings in an INI file. LoadProfileList fills a
 * ProfileView's site list, selection and fields from the file. ReadProfile fills the fields for
 * one named site, and UpdateProfile writes the shown fields, asking for a name when no site is
 * selected. SaveProfileList rewrites the list sorted, with the shown site as last used. Each test
 * writes the file's text directly, calls these functions, then checks the view, the file's exact
 * text or single keys read back through the platform INI reader; failures are checked by the
 * ProfileError message.
 */
#include "session/Profiles.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/Ini.h"
#include "session/Base64.h"
#include "session/PasswordCipher.h"
#include "tests/support/FileText.h"
#include "tests/support/TestPlatform.h"

using namespace session;

namespace {

using ProfileFields =
    std::tuple<std::string, std::string, std::string, std::string, std::string, std::string, bool, bool, bool>;

// The nine fields in reading order, to compare at once.
ProfileFields Fields(const ProfileView& v) {
  // Packing the fields into a tuple lets one EXPECT_EQ compare all nine and print every field on
  // failure; the string-typed fields come first, then the three check boxes.
  return {v.HostNameEdit, v.InitialLocalDirEdit, v.InitialDirEdit, v.UserNameEdit, v.PasswordEdit,
          v.PortEdit,     v.ForceLowerCB,        v.AutoDirCB,      v.PassiveCB};
}
// Same order as the view overload, so an expected tuple built here compares field by field with
// one taken from a view.
ProfileFields Fields(std::string host, std::string localDir, std::string dir, std::string user,
                     std::string password, std::string port, bool forceLower, bool autoDir, bool passive) {
  return {host, localDir, dir, user, password, port, forceLower, autoDir, passive};
}

// The message of the ProfileError that operation raises.
template <class Operation>
std::string ErrorOf(Operation operation) {
  // Only ProfileError is caught; any other exception leaves the test as an error of its own.
  try {
    operation();
  } catch (const ProfileError& e) {
    return e.what();
  }
  // A text no message equals, so a comparison with an expected message fails and shows that
  // nothing was thrown.
  return "<no error>";
}

class Profiles : public ::testing::Test {
 protected:
  // Each test gets its own fixture and so its own temporary folder, removed with it; no test sees
  // another's file.
  QTemporaryDir dir;
  // Declared after dir because members initialise in declaration order and this initialiser needs
  // dir.path().
  std::string file = (dir.path() + "/kavosftp.ini").toStdString();
  ProfileView view;

  std::string Text() const { return ReadFileText(file); }
  void SetText(const std::string& text) const { WriteFileText(file, text); }
  std::string Read(const std::string& section, const std::string& key) const {
    // The "<missing>" default tells an absent key apart from a key stored with an empty value.
    return platform::GetPrivateProfileStringA(section, key, "<missing>", file);
  }
  // A view whose fields differ from every default, so a read must set each one.
  static ProfileView Filled() {
    // Every field is set away from its default, so a read that leaves a field untouched shows up
    // as "old", "99" or a flipped box.
    ProfileView v;
    v.HostNameEdit = v.UserNameEdit = v.PasswordEdit = v.InitialDirEdit = v.InitialLocalDirEdit = "old";
    v.PortEdit = "99";
    v.AutoDirCB = false;
    v.ForceLowerCB = v.PassiveCB = true;
    return v;
  }
  // Force Lowercase starts unchecked, but a stored site without the key had it checked.
  void ExpectDefaults(bool forceLower = false) const {
    // The defaults: empty host, user, password and remote folder, local folder "C:\\", port "21",
    // AutoDir on, Passive off.
    EXPECT_EQ(Fields(view), Fields("", "C:\\", "", "", "", "21", forceLower, true, false));
  }
};

// Sections of profiles and others that the list's rewrite leaves as they are.
const std::string kSections =
    "[ZED]\n"
    "HostName=zed.example.com\n"
    "Comment=kept\n"
    "Port=2121\n"
    "\n"
    "[ALPHA]\n"
    "HostName=alpha.example.com\n"
    "\n"
    "[Other]\n"
    "Key=value\n";

// A hand-written comment, the list with ZED first and last-used index 0, then kSections; the
// rewrite tests check that the comment and kSections survive.
const std::string kTwoSites =
    "; written by hand\n"
    "[Profiles]\n"
    "Name0=ZED\n"
    "Name1=ALPHA\n"
    "\n"
    "[LastUsed]\n"
    "Profile=0\n"
    "\n" +
    kSections;

}  // namespace

// With no file, the list is empty, nothing is selected and every field returns to its default.
TEST_F(Profiles, FirstStartWithoutAFileShowsNothingAndTheDefaults) {
  view = Filled();
  LoadProfileList(view, file);
  EXPECT_TRUE(view.SiteCB.Items.empty());
  EXPECT_EQ(view.SiteCB.ItemIndex, -1);
  EXPECT_EQ(view.SiteCB.Text(), "");
  ExpectDefaults();
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file))) << "reading must not create the file";
}

// Name3 is never read because Name2 is absent. "0x1" selects index 1. The section [second site]
// and the key "hostname" are found for "Second Site" and "HostName", so lookups ignore case. Port
// 0X1F gives 31, AutoDir=2 counts as on, and the missing Passive key reads as off.
TEST_F(Profiles, ListEndsAtTheFirstGapAndTheLastUsedProfileIsRead) {
  // Written before passive mode existed: without its key the profile is active.
  SetText(
      "[Profiles]\n"
      "Name0=FIRST\n"
      "Name1=Second Site\n"
      "Name3=FOURTH\n"
      "[LastUsed]\n"
      "Profile=0x1\n"
      "[second site]\n"
      "hostname=ftp.example.com\n"
      "InitialLocalDir=D:\\Work\\\n"
      "InitialDir=/pub/incoming\n"
      "UserName=kavo\n"
      "Password=ZGmJYyU2\n"
      "Port=0X1F\n"
      "ForceLower=0\n"
      "AutoDir=2\n");
  view = Filled();
  LoadProfileList(view, file);
  EXPECT_EQ(view.SiteCB.Items, (std::vector<std::string>{"FIRST", "Second Site"}));
  EXPECT_EQ(view.SiteCB.Text(), "Second Site");
  // The stored password comes back as the plain text "secret".
  EXPECT_EQ(Fields(view), Fields("ftp.example.com", "D:\\Work\\", "/pub/incoming", "kavo", "secret", "31", false, true,
                                 false))
      << "hexadecimal port; any non-zero option is on";

  // The exit rewrite keeps only what was listed.
  SaveProfileList(view, file);
  // Only the two listed names are written again, so Name3 is dropped. LastUsed is the shown index
  // 1, written in decimal.
  EXPECT_EQ(Read("Profiles", "Name0"), "FIRST");
  EXPECT_EQ(Read("Profiles", "Name1"), "Second Site");
  EXPECT_EQ(Read("Profiles", "Name3"), "<missing>");
  EXPECT_EQ(Read("LastUsed", "Profile"), "1");
}

// Two profiles, so only 0 and 1 select one. "2" and "-1" fall outside and select nothing (-1).
// Overflow, a bare "0x" and a word all read as 0.
TEST_F(Profiles, LastUsedOutsideTheListSelectsNothing) {
  // A value that is no integer reads as 0, the first profile.
  const std::vector<std::pair<std::string, int>> cases = {{"0x1", 1},         {"2", -1}, {"-1", -1},
                                                          {"99999999999", 0}, {"0x", 0}, {"zero", 0}};
  for (const auto& [last, selected] : cases) {
    SCOPED_TRACE(last);
    SetText("[Profiles]\nName0=ONE\nName1=TWO\n[LastUsed]\nProfile=" + last +
            "\n[ONE]\nHostName=one\n[TWO]\nHostName=two\n");
    view = Filled();
    LoadProfileList(view, file);
    EXPECT_EQ(view.SiteCB.Items.size(), 2u);
    EXPECT_EQ(view.SiteCB.ItemIndex, selected);
    // With nothing selected, the host keeps the default empty text instead of Filled's "old".
    EXPECT_EQ(view.HostNameEdit, selected < 0 ? "" : selected == 0 ? "one" : "two");
  }
}

// One stored text goes into Port, ForceLower and AutoDir, so each case shows how the same string
// parses as a port and as an option.
TEST_F(Profiles, StoredIntegersAreDecimalOrHexadecimalAndAnythingElseReadsAsTheDefault) {
  struct Case {
    std::string stored;
    std::string port;  // as shown
    bool option;       // as read from the same text
  };
  // Accepted are decimal with one optional sign and surrounding spaces, and 0x or 0X hex, within a
  // signed 32-bit range. So "2147483647" and "-2147483648" pass, while "2147483648" and
  // "0x80000000" fall back. Anything else gives port "21" and leaves both options on.
  const std::vector<Case> cases = {{"2121", "2121", true},
                                   {"0", "0", false},
                                   {"+80", "80", true},
                                   {"-5", "-5", true},
                                   {"0x1f", "31", true},
                                   {"0X0", "0", false},
                                   {"  21  ", "21", true},
                                   {"", "21", true},
                                   {"21a", "21", true},
                                   {"ftp", "21", true},
                                   {"0x", "21", true},
                                   {"0xG1", "21", true},
                                   {"0x-1", "21", true},
                                   {"+-5", "21", true},
                                   {"1.5", "21", true},
                                   {"$15", "21", true},
                                   {"2147483647", "2147483647", true},
                                   {"2147483648", "21", true},
                                   {"0x80000000", "21", true},
                                   {"-2147483648", "-2147483648", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("stored \"" + c.stored + "\"");
    SetText("[SITE]\nPort=" + c.stored + "\nForceLower=" + c.stored + "\nAutoDir=" + c.stored + "\n");
    view = Filled();
    // The section is written as [SITE] and asked for as "site", so the name matches without regard
    // to case.
    ReadProfile(view, "site", file);
    EXPECT_EQ(view.PortEdit, c.port);
    EXPECT_EQ(view.ForceLowerCB, c.option);
    EXPECT_EQ(view.AutoDirCB, c.option);
  }
}

TEST_F(Profiles, ProfilesThatAreMissingOrUnreadableGiveTheDefaults) {
  // BROKEN holds a password that is not Base64 and an empty port; the fields still read as the
  // defaults.
  SetText("[ALPHA]\nHostName=alpha\n[BROKEN]\nPassword=not base64!\nPort=\n");
  // "" and "NONE" name no section. "Profiles" is the list's own section, so it never reads as a
  // site even though the section exists.
  for (const std::string name : {"", "NONE", "Profiles"}) {
    view = Filled();
    ReadProfile(view, name, file);
    ExpectDefaults();
  }
  view = Filled();
  ReadProfile(view, "BROKEN", file);
  // BROKEN is a stored site without a ForceLower key, so that box comes out checked.
  ExpectDefaults(true);
}

TEST_F(Profiles, ForceLowercaseIsReadAsStoredAndCheckedForAStoredSiteWithoutIt) {
  SetText("[Profiles]\nName0=OFF\nName1=ON\nName2=OLD\nName3=LISTED\n"
          "[OFF]\nHostName=a\nForceLower=0\n[ON]\nHostName=b\nForceLower=1\n[OLD]\nHostName=c\n");
  const struct {
    const char* site;
    bool checked;
  } cases[] = {{"OFF", false}, {"ON", true}, {"OLD", true}, {"LISTED", false}, {"NONE", false}, {"", false}};
  for (const auto& c : cases) {
    // Each case starts from the opposite value, so a pass shows that ReadProfile set the box and
    // did not just leave it.
    view.ForceLowerCB = !c.checked;
    ReadProfile(view, c.site, file);
    EXPECT_EQ(view.ForceLowerCB, c.checked) << c.site;
  }
  EXPECT_FALSE(ProfileView().ForceLowerCB) << "a site not yet stored";
}

TEST_F(Profiles, EncryptionIsReadAsStoredPlainForASiteStoredWithoutItAndRequiredForANewSite) {
  // Values 0 to 3 read as stored, hex included. A stored site without the key, or with an empty
  // value, reads 0. Out of range, negative or non-numeric values, and sites not stored at all,
  // read 2.
  SetText("[PLAIN]\nEncryption=0\n[OFFERED]\nEncryption=1\n[EXPLICIT]\nEncryption=2\n[IMPLICIT]\nEncryption=0x3\n"
          "[OLD]\nHostName=old\n[EMPTY]\nEncryption=\n[ODD]\nEncryption=4\n[NEGATIVE]\nEncryption=-1\n"
          "[WORD]\nEncryption=tls\n");
  const struct {
    const char* site;
    int encryption;
  } cases[] = {{"PLAIN", 0}, {"OFFERED", 1},   {"EXPLICIT", 2}, {"IMPLICIT", 3}, {"OLD", 0},  {"EMPTY", 0},
               {"ODD", 2},   {"NEGATIVE", 2}, {"WORD", 2},     {"NEW", 2},      {"", 2}};
  for (const auto& c : cases) {
    // -1 is no valid choice, so every case must be set by the read.
    view.EncryptionCB = -1;
    ReadProfile(view, c.site, file);
    EXPECT_EQ(view.EncryptionCB, c.encryption) << c.site;
  }
  EXPECT_EQ(ProfileView().EncryptionCB, 2) << "a site not yet stored";

  // Each choice comes back as stored.
  view.SiteCB = {{"SITE"}, 0};
  // With SITE selected no name is asked for. Each value is written in decimal and read back
  // unchanged.
  for (int encryption = 0; encryption <= 3; ++encryption) {
    view.EncryptionCB = encryption;
    UpdateProfile(view, file);
    EXPECT_EQ(Read("SITE", "Encryption"), std::to_string(encryption));
    ProfileView again = Filled();
    ReadProfile(again, "SITE", file);
    EXPECT_EQ(again.EncryptionCB, encryption);
  }
}

TEST_F(Profiles, NewSiteIsNamedByTheUserAndWrittenInOrder) {
  // The answer's surrounding spaces are trimmed and the name is upper-cased, giving "BETA SITE".
  TestDialogs().QueueInput("  beta site ");
  view.HostNameEdit = "ftp.example.com";
  view.InitialLocalDirEdit = "C:\\Temp";
  view.InitialDirEdit = "/pub";
  view.UserNameEdit = "kavo";
  view.PasswordEdit = "secret";
  view.PortEdit = "2121";
  view.ForceLowerCB = false;
  view.PassiveCB = true;
  // Fields not set here keep their defaults, so AutoDir=1 and Encryption=2 appear in the file.
  UpdateProfile(view, file);

  ASSERT_EQ(TestDialogs().History().size(), 1u);
  EXPECT_EQ(TestDialogs().History()[0].title, "New FTP Site");
  EXPECT_EQ(TestDialogs().History()[0].text, "Enter Site Profile Name");
  EXPECT_EQ(TestDialogs().History()[0].defaultValue, "");
  EXPECT_EQ(view.SiteCB.Items, std::vector<std::string>{"BETA SITE"});
  EXPECT_EQ(view.SiteCB.Text(), "BETA SITE");
  // A new file gets the list first, then the site's keys in a fixed order, then LastUsed, with a
  // blank line between sections.
  EXPECT_EQ(Text(),
            "[Profiles]\n"
            "Name0=BETA SITE\n"
            "\n"
            "[BETA SITE]\n"
            "HostName=ftp.example.com\n"
            "InitialLocalDir=C:\\Temp\n"
            "InitialDir=/pub\n"
            "UserName=kavo\n"
            "Password=ZGmJYyU2\n"
            "Port=2121\n"
            "ForceLower=0\n"
            "AutoDir=1\n"
            "Passive=1\n"
            "Encryption=2\n"
            "\n"
            "[LastUsed]\n"
            "Profile=0\n");

  // The next start shows the same profile.
  SaveProfileList(view, file);
  // Filled values prove that LoadProfileList replaced every field with what was saved.
  ProfileView again = Filled();
  LoadProfileList(again, file);
  EXPECT_EQ(again.SiteCB.Items, view.SiteCB.Items);
  EXPECT_EQ(again.SiteCB.ItemIndex, 0);
  EXPECT_EQ(Fields(again), Fields(view));
}

TEST_F(Profiles, NewSiteNameFallsBackToUntitledOrJoinsTheSameNameInTheList) {
  SetText(kTwoSites);
  LoadProfileList(view, file);
  // -1 means no site is shown, so UpdateProfile asks for a name.
  view.SiteCB.ItemIndex = -1;
  // An empty answer names the site UNTITLED, appended after the two listed names at index 2.
  TestDialogs().QueueInput("");  // cancel
  UpdateProfile(view, file);
  EXPECT_EQ(view.SiteCB.Items, (std::vector<std::string>{"ZED", "ALPHA", "UNTITLED"}));
  EXPECT_EQ(view.SiteCB.ItemIndex, 2);
  EXPECT_EQ(Read("Profiles", "Name2"), "UNTITLED");
  EXPECT_EQ(Read("LastUsed", "Profile"), "2");

  view.SiteCB.ItemIndex = -1;
  view.HostNameEdit = "new.example.com";
  // "alpha" upper-cased equals the listed ALPHA, so no entry is added. Index 1 is selected and
  // that section is overwritten.
  TestDialogs().QueueInput("alpha");
  UpdateProfile(view, file);
  EXPECT_EQ(view.SiteCB.Items.size(), 3u) << "a name compares without regard to case";
  EXPECT_EQ(view.SiteCB.ItemIndex, 1);
  EXPECT_EQ(Read("ALPHA", "HostName"), "new.example.com");
  EXPECT_EQ(Read("LastUsed", "Profile"), "1");
}

TEST_F(Profiles, SavingTheProfileShownAtPositionTwoKeepsEverythingElse) {
  SetText(
      "[Profiles]\nName0=A\nName1=B\nName2=C\n"
      "[C]\nHostName=old\nUnknown=kept\n"
      "[Other]\nKey=value\n");
  LoadProfileList(view, file);
  // Updating an existing section replaces HostName in place and keeps the unknown key. The other
  // keys go after the section's existing lines, and LastUsed is added at the end of the file.
  view.SiteCB.ItemIndex = 2;
  view.HostNameEdit = "c.example.com";
  UpdateProfile(view, file);
  // A selected site is saved under its shown name without an input box.
  EXPECT_TRUE(TestDialogs().History().empty()) << "a shown name needs no question";
  EXPECT_EQ(Text(),
            "[Profiles]\nName0=A\nName1=B\nName2=C\n"
            "[C]\nHostName=c.example.com\nUnknown=kept\n"
            "InitialLocalDir=C:\\\nInitialDir=\nUserName=\nPassword=\nPort=21\nForceLower=0\nAutoDir=1\nPassive=0\nEncryption=2\n"
            "[Other]\nKey=value\n"
            "\n[LastUsed]\nProfile=2\n");
}

TEST_F(Profiles, PortThatIsNoNumberStopsTheUpdateAtThePortKey) {
  SetText(kTwoSites);
  LoadProfileList(view, file);
  view.HostNameEdit = "new.example.com";
  view.PasswordEdit = "pw";
  // "21 21" is not one integer. UpdateProfile throws at the Port key after HostName and Password
  // are written, so Port and every later key stay absent and LastUsed keeps 0.
  view.PortEdit = "21 21";
  view.ForceLowerCB = false;
  view.SiteCB.ItemIndex = 1;
  EXPECT_EQ(ErrorOf([&] { UpdateProfile(view, file); }), "'21 21' is not a valid integer value");
  EXPECT_EQ(Read("Profiles", "Name1"), "ALPHA");
  EXPECT_EQ(Read("ALPHA", "HostName"), "new.example.com");
  EXPECT_EQ(Read("ALPHA", "Password"), Base64Encode(StrEncrypt("pw")));
  for (const std::string key : {"Port", "ForceLower", "AutoDir", "Passive", "Encryption"})
    EXPECT_EQ(Read("ALPHA", key), "<missing>") << key;
  EXPECT_EQ(Read("LastUsed", "Profile"), "0");

  // The same stop for a new site: it is named and listed, but not last used.
  view.SiteCB.ItemIndex = -1;
  // The new site is named and listed as Name2 before the throw, but LastUsed is written only after
  // all keys, so it stays 0.
  TestDialogs().QueueInput("new");
  EXPECT_THROW(UpdateProfile(view, file), ProfileError);
  EXPECT_EQ(view.SiteCB.Text(), "NEW");
  EXPECT_EQ(Read("Profiles", "Name2"), "NEW");
  EXPECT_EQ(Read("NEW", "Password"), Base64Encode(StrEncrypt("pw")));
  EXPECT_EQ(Read("NEW", "Port"), "<missing>");
  EXPECT_EQ(Read("LastUsed", "Profile"), "0");
}

TEST_F(Profiles, FileThatCannotBeWrittenIsReportedWithItsPath) {
  // The file sits in a folder that does not exist. Both writers report that path, and the folder
  // is not created.
  const std::string unwritable = (dir.path() + "/missing/kavosftp.ini").toStdString();
  view.SiteCB = {{"ALPHA"}, 0};
  for (auto operation : {&UpdateProfile, &SaveProfileList})
    EXPECT_EQ(ErrorOf([&] { operation(view, unwritable); }), "Unable to write to " + unwritable);
  EXPECT_FALSE(QFileInfo::exists(dir.path() + "/missing"));

  // A value the file cannot hold stops the update there; earlier keys stay written.
  view.HostNameEdit = "two\nlines";
  // A value with a line break cannot be held on one INI line. Name0 was written first and nothing
  // after it, so the list entry precedes the site's section.
  EXPECT_EQ(ErrorOf([&] { UpdateProfile(view, file); }), "Unable to write to " + file);
  EXPECT_EQ(Text(), "[Profiles]\nName0=ALPHA\n");
}

TEST_F(Profiles, ExitRewritesTheListSortedWithTheShownProfileAsLastUsed) {
  SetText(kTwoSites);
  LoadProfileList(view, file);
  ASSERT_EQ(view.SiteCB.Text(), "ZED");
  SaveProfileList(view, file);
  // The list is sorted and the shown site stays selected, with ZED moving from 0 to 1.
  EXPECT_EQ(view.SiteCB.Items, (std::vector<std::string>{"ALPHA", "ZED"}));
  EXPECT_EQ(view.SiteCB.Text(), "ZED");
  // The old [Profiles] section is removed and a new one is appended at the end. LastUsed is
  // updated where it stands, and the hand comment and kSections are untouched.
  EXPECT_EQ(Text(),
            "; written by hand\n[LastUsed]\nProfile=1\n\n" + kSections + "\n[Profiles]\nName0=ALPHA\nName1=ZED\n");

  // Dictionary order without regard to case; with nothing shown, the first is last used.
  view.SiteCB = {{"beta", "ALPHA", "Zed", "alpha 2", "Beta"}, -1};
  SaveProfileList(view, file);
  EXPECT_EQ(view.SiteCB.Items, (std::vector<std::string>{"ALPHA", "alpha 2", "beta", "Beta", "Zed"}));
  EXPECT_EQ(Read("Profiles", "Name4"), "Zed");
  EXPECT_EQ(Read("LastUsed", "Profile"), "0");
}

TEST_F(Profiles, PasswordsOfAnyBytesSurviveTheFile) {
  // Lengths 0 to 5 cover every remainder of Base64's three-byte groups. Embedded zero bytes and
  // bytes outside ASCII check that the round trip keeps every byte.
  const std::vector<std::string> passwords = {"",
                                              "a",
                                              "ab",
                                              "abc",
                                              "abcd",
                                              "abcde",
                                              std::string("\0", 1),
                                              std::string("p\0w\0", 4),
                                              "\xE5\xE4\xF6\x80\xFF",
                                              "lösen€"};
  view.SiteCB = {{"SITE"}, 0};
  for (const auto& password : passwords) {
    view.PasswordEdit = password;
    UpdateProfile(view, file);
    ProfileView read = Filled();
    ReadProfile(read, "SITE", file);
    // On failure the stored form is printed beside the mismatch.
    EXPECT_EQ(read.PasswordEdit, password) << Read("SITE", "Password");
  }
  view.PasswordEdit = "";
  UpdateProfile(view, file);
  // An empty password is written as the key with nothing after the equals sign.
  EXPECT_NE(Text().find("\nPassword=\n"), std::string::npos) << "an empty password is an empty value";
}

TEST_F(Profiles, AFileThatOthersCouldReadIsClosedToThemWhenAPasswordIsSaved) {
  WriteFileText(file, "[Profiles]\nName0=SITE\n");
  // The file starts readable by group and others.
  ASSERT_TRUE(QFile::setPermissions(QString::fromStdString(file), QFile::ReadOwner | QFile::WriteOwner |
                                                                      QFile::ReadGroup | QFile::ReadOther));
  view.SiteCB = {{"SITE"}, 0};
  view.PasswordEdit = "secret";
  UpdateProfile(view, file);
  // After a password is saved, only owner read and write remain. The ReadUser and WriteUser bits
  // are masked out, since Qt reports them according to the user running the test.
  EXPECT_EQ(QFileInfo(QString::fromStdString(file)).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
            QFile::ReadOwner | QFile::WriteOwner);
}

// A profile stored in the list's own section would be erased with the list at exit.
TEST_F(Profiles, TheListsOwnSectionCannotNameAProfile) {
  SetText(kTwoSites);
  const std::string before = Text();
  LoadProfileList(view, file);
  view.SiteCB.ItemIndex = -1;
  // "profiles" is upper-cased to PROFILES and refused, and the list keeps its two names.
  TestDialogs().QueueInput("profiles");
  EXPECT_EQ(ErrorOf([&] { UpdateProfile(view, file); }), "'PROFILES' cannot be a site profile name");
  EXPECT_EQ(view.SiteCB.Items.size(), 2u);

  // A name a hand-edited file lists is refused when it is saved.
  view.SiteCB.Items.push_back("Profiles ");
  // A listed name equal to the section name apart from case and a trailing space is refused too,
  // quoted as listed.
  view.SiteCB.ItemIndex = 2;
  EXPECT_EQ(ErrorOf([&] { UpdateProfile(view, file); }), "'Profiles ' cannot be a site profile name");
  // The file is unchanged by both attempts, so the name is checked before anything is written.
  EXPECT_EQ(Text(), before);
}
