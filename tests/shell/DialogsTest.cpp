// The small settings and information dialogs and what the main window's
// commands store from them.

#include "ShellTestSupport.h"

#include "AppFolder.h"
#include "CenterController.h"
#include "DbTreeView.h"
#include "MessageDialogTypes.h"
#include "ProjectFile.h"
#include "ProxySecret.h"
#include "ReadOnlyFolder.h"
#include "ScriptedAnswerer.h"
#include "TSetAutoSaveForm.h"
#include "TFormDocumnentTips.h"
#include "TIniFile.h"
#include "TRegistry.h"
#include "TTable.h"
#include "TformAboutBox.h"
#include "TformLiveUpdateSetup.h"
#include "TformMain.h"
#include "TformOption.h"
#include "TformSelectDoc.h"
#include "TformTips.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <sys/stat.h>

using namespace shelltest;

// The interval is accepted from 2 to 120 minutes only while auto-save is
// on; every refusal keeps the dialog open with the interval focused.
TEST(AutoSaveDialog, IntervalLimits) {
    // Each test has its own ShellHome, which the home.setting checks below read. Every case builds
    // a fresh dialog and answerer, so a refused case cannot leave state behind for the next one.
    ShellHome home;
    const struct {
        const char *interval;
        bool autoSave;
        const char *message; // none: accepted
    } cases[] = {
        {"2", true, nullptr},
        {"120", true, nullptr},
        {"1", true, "存盘时间间隔不合理，请重新设定。"},
        {"121", true, "存盘时间间隔不合理，请重新设定。"},
        {"十分钟", true, "请输入一个合理整数（2~120）。"},
        {"1", false, nullptr},
    };
    for (const auto &c : cases) {
        TSetAutoSaveForm dialog;
        dialog.checkUserAutoSave->setChecked(c.autoSave);
        dialog.LabeledEdit1->setText(QString::fromUtf8(c.interval));
        ScriptedAnswerer answers;
        // Only the refused cases expect a message. An accepted case scripts no dialog at all.
        if (c.message)
            answers.expectMessageDialog(QString::fromUtf8(c.message)).reply(1);
        dialog.OKBtnClick();
        // A result of 0 means OK kept the dialog open. For example, "121" with the box ticked is
        // refused and stays at 0, while "120" is accepted. "1" with the box cleared is accepted
        // too, because the range is checked only while auto-save is on.
        EXPECT_EQ(dialog.result(), c.message ? 0 : int(QDialog::Accepted)) << c.interval;
    }
}

// Defaults of the dialog (not those of the timer), the enabling by the box,
// "10" for a text that is no number when the box is cleared, and what the
// menu command stores.
TEST(AutoSaveDialog, DefaultsAndStoredValues) {
    ShellHome home;
    {
        TSetAutoSaveForm dialog;
        EXPECT_TRUE(dialog.checkUserAutoSave->isChecked());
        EXPECT_EQ(dialog.ItemIndex(), 0);
        EXPECT_EQ(dialog.LabeledEdit1->text(), QStringLiteral("6"));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("设置自动保存"));
        // Calling setChecked alone does not run the click handler, so checkUserAutoSaveClick is
        // called as a click would. It replaces the non-number "abc" with "10" and disables both
        // the mode group and the interval edit.
        dialog.LabeledEdit1->setText(QStringLiteral("abc"));
        dialog.checkUserAutoSave->setChecked(false);
        dialog.checkUserAutoSaveClick();
        EXPECT_EQ(dialog.LabeledEdit1->text(), QStringLiteral("10"));
        EXPECT_FALSE(dialog.RadioGroup1->isEnabled());
        EXPECT_FALSE(dialog.LabeledEdit1->isEnabled());
    }
    // The main window runs over the same home, so what the menu command stores is what
    // home.setting reads.
    auto main = ShowMainWindow(home);
    ScriptedAnswerer answers;
    // withForm receives the dialog that the command shows modally. The lambda plays the user, and
    // the dialog's result becomes the answer to that modal.
    answers.expectForm(QStringLiteral("TSetAutoSaveForm")).withForm<TSetAutoSaveForm>([](TSetAutoSaveForm *d) {
        d->SetItemIndex(1);
        d->LabeledEdit1->setText(QStringLiteral("15"));
        d->OKBtnClick();
        return d->result();
    });
    main->mnuAutoSave->trigger();
    // The ticked box, item index 1 and the typed "15" come back as the strings "1", "1" and "15"
    // under AutoSave.
    EXPECT_EQ(home.setting(QStringLiteral("AutoSave"), QStringLiteral("UseAutoSave")), QStringLiteral("1"));
    EXPECT_EQ(home.setting(QStringLiteral("AutoSave"), QStringLiteral("AutoSaveMode")), QStringLiteral("1"));
    EXPECT_EQ(home.setting(QStringLiteral("AutoSave"), QStringLiteral("Interval")), QStringLiteral("15"));
    ASSERT_NE(main->centerController->autoSaveTimer(), nullptr);
    // The stored interval also sets the centre controller's timer in milliseconds: 15 minutes is
    // 15*60*1000 = 900000.
    EXPECT_EQ(main->centerController->autoSaveTimer()->interval(), 15 * 60 * 1000);
}

// No settings file: the "projects" folder beside the program and a ticked
// box; OK stores the text as typed.
TEST(OptionDialog, DefaultsAndSave) {
    ShellHome home;
    TformOption dialog;
    // The folder path is joined directly with "projects", with no separator added here.
    EXPECT_EQ(dialog.edtDefaultProjectPath->text(), AppFolder::path() + QStringLiteral("projects"));
    EXPECT_TRUE(dialog.chkRememberLastPath->isChecked());
    {
        ScriptedAnswerer answers;
        // The folder picker is answered with the home folder, and the edit then shows that path.
        answers.expectFolder().replyFile(home.path());
        dialog.btnBrowserClick();
    }
    EXPECT_EQ(dialog.edtDefaultProjectPath->text(), home.path());
    // A folder that does not exist is stored exactly as typed, because SaveOptions is not expected
    // to check it.
    dialog.edtDefaultProjectPath->setText(QStringLiteral("/没有/这个目录"));
    dialog.chkRememberLastPath->setChecked(false);
    dialog.SaveOptions();
    EXPECT_EQ(home.setting(QStringLiteral("SysProperty"), QStringLiteral("DefaultProjectPath")),
              QStringLiteral("/没有/这个目录"));
    // The cleared box is stored as the string "0".
    EXPECT_EQ(home.setting(QStringLiteral("SysProperty"), QStringLiteral("RememberLastPath")), QStringLiteral("0"));
}

// Port 0 with the proxy on is refused with "端口号不大于0"; a port that is no
// number with the conversion's message; with the proxy off any port is kept
// as typed.
TEST(LiveUpdateDialog, PortChecks) {
    ShellHome home;
    const struct {
        bool proxy;
        const char *port;
        const char *detail; // none: accepted
    } cases[] = {{true, "0", "端口号不大于0"}, {true, "-8", "端口号不大于0"}, {true, "x8", "“x8”不是有效的整数。"},
                 {true, "8080", nullptr},   {false, "0", nullptr}};
    for (const auto &c : cases) {
        TformLiveUpdateSetup dialog;
        dialog.chkUseProxy->setChecked(c.proxy);
        dialog.chkUseProxyClick();
        EXPECT_EQ(dialog.lbledtPort->isEnabled(), c.proxy);
        dialog.lbledtPort->setText(QString::fromUtf8(c.port));
        ScriptedAnswerer answers;
        // Every refusal shares one message and caption. The reason differs only in the detail,
        // which is compared after OK.
        if (c.detail)
            answers.expectMessageDialog(QStringLiteral("错误的端口号，端口号应当是一个大于0的数字！"))
                .caption(QStringLiteral("错误"))
                .reply(1);
        dialog.OKBtnClick();
        // Port 0 with the proxy off is accepted, since the port is only checked while the proxy is
        // on.
        EXPECT_EQ(dialog.result(), c.detail ? 0 : int(QDialog::Accepted)) << c.port;
        if (c.detail) {
            ASSERT_FALSE(answers.questions().isEmpty());
            EXPECT_EQ(answers.questions().first().detail, QString::fromUtf8(c.detail));
        }
    }
}

// The proxy password is shown masked, stored in a file only its owner can
// read, and never in the shared settings file; one left there by an older
// copy is moved out.
TEST(LiveUpdateDialog, ProxyPasswordIsASecret) {
    ShellHome home;
    // This seeds the password in the shared settings, as an older copy would have left it.
    home.setSetting(QStringLiteral("Proxy"), QStringLiteral("Pwd"), QStringLiteral("旧密码"));
    {
        TformLiveUpdateSetup dialog;
        EXPECT_EQ(dialog.lbledtPwd->echoMode(), QLineEdit::Password);
        EXPECT_EQ(dialog.lbledtPwd->text(), QStringLiteral("旧密码"));
        // Once the dialog has read the password, the shared key no longer holds it.
        EXPECT_EQ(home.setting(QStringLiteral("Proxy"), QStringLiteral("Pwd")), QStringLiteral("<none>"));
        EXPECT_TRUE(dialog.chkAutoCheckUpdate->isChecked());
        EXPECT_FALSE(dialog.chkUseProxy->isChecked());
    }
    auto main = ShowMainWindow(home);
    ScriptedAnswerer answers;
    answers.expectForm(QStringLiteral("TformLiveUpdateSetup")).withForm<TformLiveUpdateSetup>([](TformLiveUpdateSetup *d) {
        d->chkUseProxy->setChecked(true);
        d->chkUseProxyClick();
        d->lbledtProxyHost->setText(QStringLiteral("proxy.local"));
        d->lbledtPort->setText(QStringLiteral("3128"));
        d->lbledtUserName->setText(QStringLiteral("张三"));
        d->lbledtPwd->setText(QStringLiteral("s3cret=;[x]"));
        d->chkAutoCheckUpdate->setChecked(false);
        d->OKBtnClick();
        return d->result();
    });
    main->mnuLiveUpdateSetup->trigger();
    EXPECT_EQ(home.setting(QStringLiteral("Proxy"), QStringLiteral("Enable")), QStringLiteral("1"));
    EXPECT_EQ(home.setting(QStringLiteral("Proxy"), QStringLiteral("Host")), QStringLiteral("proxy.local"));
    EXPECT_EQ(home.setting(QStringLiteral("Proxy"), QStringLiteral("Port")), QStringLiteral("3128"));
    EXPECT_EQ(home.setting(QStringLiteral("Proxy"), QStringLiteral("User")), QStringLiteral("张三"));
    EXPECT_EQ(home.setting(QStringLiteral("SysProperty"), QStringLiteral("AutoCheckUpdate")), QStringLiteral("0"));
    // The settings file's raw bytes are searched, so the password must not appear there in any
    // form stored under any key.
    QFile ini(home.settingsFile());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_FALSE(ini.readAll().contains("s3cret"));

    EXPECT_EQ(ProxySecret::Read(), QStringLiteral("s3cret=;[x]"));
    // The mode is masked with 0777 to drop the file-type bits. 0600 means that only the owner may
    // read and write the file.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(ProxySecret::FileName()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The secret file lives in the same folder as the registry file.
    EXPECT_EQ(QFileInfo(ProxySecret::FileName()).absolutePath(), QFileInfo(TRegistry::FileName()).absolutePath());

    TformLiveUpdateSetup again;
    EXPECT_EQ(again.lbledtPwd->text(), QStringLiteral("s3cret=;[x]"));
    EXPECT_TRUE(again.lbledtPwd->isEnabled());
    // Writing an empty password removes the file instead of storing an empty one.
    EXPECT_TRUE(ProxySecret::Write(QString()));
    EXPECT_FALSE(QFileInfo::exists(ProxySecret::FileName()));
}

// Settings, the proxy password and the key store on folders that take no
// new file: each failure is told in Chinese with its reason and the file,
// and nothing is reported as saved.
TEST(ReadOnlyFolders, SettingsPasswordAndKeyStoreSayWhy) {
    ShellHome home;
    const QString keys = home.file(QStringLiteral("keys"));
    ASSERT_TRUE(QDir().mkpath(keys));
    // This points the registry file into the keys folder. Locking that folder then makes both the
    // proxy secret and the recent-projects record fail.
    ScopedEnv registry("PALVEN_REGISTRY", (keys + QStringLiteral("/registry.ini")).toLocal8Bit());
    auto main = ShowMainWindow(home);
    // A project with a file, open before the folders turn read-only.
    auto project = std::make_unique<ProjectFile>(nullptr, nullptr);
    project->properties << QStringLiteral("工程名称=只读");
    project->CreateNew();
    const QString file = home.file(QStringLiteral("只读.kpj"));
    {
        ScriptedAnswerer answers;
        answers.expectSaveFile().replyFile(file);
        ASSERT_EQ(project->Save(false), 1);
    }
    const QString settings = home.settingsFile();
    // These bytes are kept to prove that the refused save left the settings file unchanged.
    const QByteArray before = TestHome::readBytes(settings);
    {
        // The lock lasts only for this block. If the folder cannot be made read-only, the whole
        // test is skipped rather than failed.
        ReadOnlyFolder locked(home.path());
        if (!locked.refuses())
            GTEST_SKIP() << "this machine cannot make a folder read-only";
        TformOption dialog;
        dialog.edtDefaultProjectPath->setText(QStringLiteral("/别处"));
        ScriptedAnswerer answers;
        // The message gives the reason and names the settings file. The icon is checked as an
        // error.
        answers.expectMessageDialog(QStringLiteral("设置没有保存。\n没有写入的权限，不能写入“%1”。").arg(settings))
            .icon(mkError)
            .reply(mrOk);
        dialog.SaveOptions();
    }
    EXPECT_EQ(TestHome::readBytes(settings), before);
    {
        // This is asserted rather than skipped: the home folder could be locked above, so the keys
        // folder must be lockable too.
        ReadOnlyFolder locked(keys);
        ASSERT_TRUE(locked.refuses());
        ScriptedAnswerer answers;
        answers.expectForm(QStringLiteral("TformLiveUpdateSetup")).withForm<TformLiveUpdateSetup>([](TformLiveUpdateSetup *d) {
            d->chkUseProxy->setChecked(true);
            d->chkUseProxyClick();
            d->lbledtPort->setText(QStringLiteral("3128"));
            d->lbledtPwd->setText(QStringLiteral("s3cret"));
            d->OKBtnClick();
            return d->result();
        });
        answers
            .expectMessageDialog(QStringLiteral("代理服务器密码没有保存。\n没有写入的权限，不能写入“%1”。").arg(ProxySecret::FileName()))
            .icon(mkError)
            .reply(mrOk);
        main->mnuLiveUpdateSetup->trigger();
        // Zero pending means both the form and the error message were actually shown.
        EXPECT_EQ(answers.pending(), 0);
        EXPECT_FALSE(QFileInfo::exists(ProxySecret::FileName()));

        answers
            .expectMessageDialog(QStringLiteral("操作注册表失败，最近打开的工程“%1”没有记下。\n没有写入的权限，不能写入“%2”。")
                                     .arg(file, TRegistry::FileName()))
            .reply(mrOk);
        // Close still returns 1 even though the recent project could not be recorded; the failure
        // is only reported to the user.
        EXPECT_EQ(project->Close(), 1);
    }
    project.reset();
}

// The tips window pages through the table, wrapping at the ends, and stores
// its two boxes.
TEST(TipsDialog, PagesAndStoresSwitches) {
    ShellHome home;
    TTable tips;
    // The tips come from tips.db in the home's lib folder. At least two records are needed so that
    // wrapping is visible.
    tips.SetDatabaseName(home.file(QStringLiteral("lib")));
    tips.SetTableName(QStringLiteral("tips.db"));
    tips.Open();
    ASSERT_GT(tips.RecordCount(), 1);
    tips.Last();
    const QString last = tips.FieldByName(QStringLiteral("Title"))->AsString();
    tips.First();
    const QString first = tips.FieldByName(QStringLiteral("Title"))->AsString();
    // The table is left on its last record, which is where the dialog starts.
    tips.Last();

    TformTips dialog(nullptr, &tips, false);
    EXPECT_EQ(dialog.txtTipTitle->text(), last);
    EXPECT_FALSE(dialog.mmo1->toPlainText().isEmpty());
    // Next from the last tip wraps to the first, and Previous from the first wraps back to the
    // last.
    dialog.btnNextClick();
    EXPECT_EQ(dialog.txtTipTitle->text(), first);
    dialog.btnPreviousClick();
    EXPECT_EQ(dialog.txtTipTitle->text(), last);
    EXPECT_TRUE(dialog.chkStartShow->isChecked());
    dialog.chkStartShow->setChecked(false);
    dialog.btnOKClick();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    // The cleared start-up box is stored as "0". The untouched status-bar box is stored as "1".
    EXPECT_EQ(home.setting(QStringLiteral("View"), QStringLiteral("启动时显示提示")), QStringLiteral("0"));
    EXPECT_EQ(home.setting(QStringLiteral("View"), QStringLiteral("状态栏滚动显示提示")), QStringLiteral("1"));
}

// The reference picker closes only on a worksheet node.
TEST(SelectDocDialog, OnlyWorksheetsAreTaken) {
    ShellHome home;
    auto project = std::make_unique<ProjectFile>(nullptr, nullptr);
    project->CreateNew();
    TformSelectDoc dialog;
    dialog.LoadWorksheetTree(project.get());
    ASSERT_GT(dialog.tvProjectStructure->topLevelItemCount(), 0);
    // After loading the tree, the picker's table is not left active.
    EXPECT_FALSE(dialog.tbl1->Active());
    {
        ScriptedAnswerer answers;
        // With nothing selected, OK is refused and says so.
        answers.expectMessageDialog(QStringLiteral("你没有选择任何工作表。")).caption(QStringLiteral("错误")).reply(1);
        dialog.btnOKClick();
    }
    dialog.tvProjectStructure->setCurrentItem(dialog.tvProjectStructure->topLevelItem(0));
    {
        ScriptedAnswerer answers;
        // A top-level structure node is not a worksheet, so OK is refused again and the result
        // stays 0.
        answers.expectMessageDialog(QStringLiteral("你选择的不是工作表。")).caption(QStringLiteral("错误")).reply(1);
        dialog.btnOKClick();
    }
    EXPECT_EQ(dialog.result(), 0);
    // A worksheet node is taken.
    auto *sheet = new QTreeWidgetItem(dialog.tvProjectStructure->topLevelItem(0), {QStringLiteral("表一")});
    // The node carries a record typed ntWorksheet. Its Pt of 12.5 is what SelectedNodeRec hands
    // back once OK accepts it.
    SetNodeRec(sheet, new NodeRec{12.5, 1, 1001, false, ntWorksheet, false});
    dialog.tvProjectStructure->setCurrentItem(sheet);
    dialog.btnOKClick();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    ASSERT_NE(dialog.SelectedNodeRec(), nullptr);
    EXPECT_EQ(dialog.SelectedNodeRec()->Pt, 12.5);
    project->UnregisterOpenProject();
}

TEST(AboutAndTipEditor, Captions) {
    TformAboutBox about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("关于岚衡施工资料管理"));
    EXPECT_EQ(about.ProductName->text(), QStringLiteral("岚衡施工资料管理软件"));
    EXPECT_FALSE(about.lblVersion->text().isEmpty());
    // The version label shows exactly TformAboutBox::FileVersion().
    EXPECT_EQ(about.lblVersion->text(), TformAboutBox::FileVersion());
    TFormDocumnentTips editor;
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("提示信息"));
    editor.redt1->setPlainText(QStringLiteral("提示"));
    // Clicking btn1 accepts the tip editor.
    editor.btn1->click();
    EXPECT_EQ(editor.result(), int(QDialog::Accepted));
}
