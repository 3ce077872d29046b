// The project password: its stored form (a salted hash, plain text of older
// archives still accepted), the two dialogs, setting and removing it, and
// opening a project with it.

#include "ShellTestSupport.h"

#include "KArchiver.h"
#include "MessageDialogTypes.h"
#include "NameValueLines.h"
#include "ProjectFile.h"
#include "ProjectPassword.h"
#include "ScriptedAnswerer.h"
#include "TPasswordDlg.h"
#include "TformContent.h"
#include "TformMain.h"
#include "TformProjectPassword.h"

#include <openssl/evp.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

using namespace shelltest;

namespace {

QString StoredPassword(const QString &archive) {
    return NameValueLines::Value(ArchiveList(archive, QStringLiteral("sysProp")), QStringLiteral("Password"));
}

void WritePlainPassword(const QString &archive, const QString &password) {
    QStringList lines = ArchiveList(archive, QStringLiteral("sysProp"));
    NameValueLines::Set(lines, QStringLiteral("Password"), password);
    TKArchiver a;
    a.FileName = archive;
    a.OpenArchive(KAR::fmOpenReadWrite);
    a.BeginUpdate();
    a.AddFromString(QStringLiteral("sysProp"), NameValueLines::ToBytes(lines), 0x20);
    a.EndUpdate();
    a.CloseArchive();
}

// Scripts TPasswordDlg: the text typed, then OK (or Cancel when typed is null).
void TypePassword(ScriptedAnswerer &answers, const QString &typed) {
    answers.expectForm(QStringLiteral("PasswordDlg")).withForm<TPasswordDlg>([typed](TPasswordDlg *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("输入密码"));
        EXPECT_EQ(dialog->Label1->text(), QStringLiteral("请输入工程当前密码："));
        EXPECT_EQ(dialog->Password->echoMode(), QLineEdit::Password);
        if (typed.isNull()) {
            ScriptedAnswerer::click(dialog, QStringLiteral("CancelBtn"));
        } else {
            dialog->Password->setText(typed);
            ScriptedAnswerer::click(dialog, QStringLiteral("OKBtn"));
        }
        return dialog->result();
    });
}

// Scripts TformProjectPassword: the box and the two edits, then OK.
void SetPassword(ScriptedAnswerer &answers, bool enabled, const QString &first, const QString &second) {
    answers.expectForm(QStringLiteral("formProjectPassword")).withForm<TformProjectPassword>([=](TformProjectPassword *form) {
        if (form->chkSetPassword->isChecked() != enabled)
            form->chkSetPassword->click();
        form->edtPassword->setText(first);
        form->edtRePassword->setText(second);
        ScriptedAnswerer::click(form, QStringLiteral("OKBtn"));
        return form->result();
    });
}

} // namespace

// The stored form: salted (two hashes of one password differ), checked
// letter case included; plain text of older archives compares exactly;
// damaged hashed values match nothing.
TEST(ProjectPassword, StoredFormAndChecks) {
    const QString h1 = ProjectPassword::Hash(QStringLiteral("Abc密码1"));
    const QString h2 = ProjectPassword::Hash(QStringLiteral("Abc密码1"));
    EXPECT_TRUE(ProjectPassword::IsHashed(h1));
    EXPECT_NE(h1, h2);
    EXPECT_FALSE(h1.contains(QStringLiteral("Abc")));
    EXPECT_TRUE(ProjectPassword::Hash(QString()).isEmpty());
    const struct {
        QString stored, typed;
        bool matches;
    } cases[] = {
        {h1, QStringLiteral("Abc密码1"), true},
        {h2, QStringLiteral("Abc密码1"), true},
        {h1, QStringLiteral("abc密码1"), false},
        {h1, QString(), false},
        {QStringLiteral("plain"), QStringLiteral("plain"), true},
        {QStringLiteral("plain"), QStringLiteral("Plain"), false},
        {QStringLiteral("plain"), QStringLiteral("plain "), false},
        {QString(), QString(), false},
        {QStringLiteral("pbkdf2-sha256$0$AAAA$AAAA"), QString(), false},
        {QStringLiteral("pbkdf2-sha256$999999999$") + h1.section(u'$', 2), QStringLiteral("Abc密码1"), false},
        {QStringLiteral("pbkdf2-sha256$100000$%%%$") + h1.section(u'$', 3), QStringLiteral("Abc密码1"), false},
        {h1.left(h1.size() - 4), QStringLiteral("Abc密码1"), false},
        {h1 + QStringLiteral("$x"), QStringLiteral("Abc密码1"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProjectPassword::Matches(c.stored, c.typed), c.matches) << c.stored.toStdString();
}

// A stored hash names its own iteration count: counts near the one the
// program writes are honoured, a hostile count (which would stall the check
// for seconds) is refused unrun even with the right digest.
TEST(ProjectPassword, IterationCountBounded) {
    const QByteArray salt = QByteArrayLiteral("0123456789abcdef");
    auto stored = [&](int iterations) {
        const QByteArray text = QStringLiteral("Abc密码1").toUtf8();
        QByteArray digest(32, '\0');
        PKCS5_PBKDF2_HMAC(text.constData(), int(text.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), int(digest.size()),
                          reinterpret_cast<unsigned char *>(digest.data()));
        return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
            .arg(iterations)
            .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(digest.toBase64()));
    };
    EXPECT_TRUE(ProjectPassword::Matches(stored(1000), QStringLiteral("Abc密码1")));
    EXPECT_TRUE(ProjectPassword::Matches(stored(200000), QStringLiteral("Abc密码1")));
    EXPECT_FALSE(ProjectPassword::Matches(stored(1000000), QStringLiteral("Abc密码1")));
}

// "设置工程密码": prepared from the active project; the box switches the
// edits; OK's rules, the removal asked even with information dialogs off.
TEST(ProjectPassword, SettingDialog) {
    Workbench bench;
    {
        TformProjectPassword form;
        EXPECT_EQ(form.windowTitle(), QStringLiteral("设置工程密码"));
        EXPECT_FALSE(form.chkSetPassword->isChecked());
        EXPECT_FALSE(form.edtPassword->isEnabled());
        EXPECT_FALSE(form.lbl2->isEnabled());
    }
    ProjectFile *project = bench.NewProject(QStringLiteral("密码"), 0x1);
    project->SetSysProperty(QStringLiteral("Password"), ProjectPassword::Hash(QStringLiteral("old")));
    bench.main->actShowInformation->setChecked(false);
    TformProjectPassword form;
    EXPECT_TRUE(form.chkSetPassword->isChecked());
    EXPECT_TRUE(form.edtPassword->isEnabled());
    EXPECT_TRUE(form.edtPassword->text().isEmpty()); // the stored hash is never shown
    form.SetCurrentPassword(QStringLiteral("old"));
    EXPECT_EQ(form.edtRePassword->text(), QStringLiteral("old"));
    form.chkSetPassword->click();
    EXPECT_FALSE(form.edtPassword->isEnabled());
    EXPECT_TRUE(form.edtPassword->text().isEmpty());
    form.chkSetPassword->click();
    EXPECT_TRUE(form.lbl1->isEnabled());

    ScriptedAnswerer answers;
    form.edtPassword->setText(QStringLiteral("a"));
    form.edtRePassword->setText(QStringLiteral("b"));
    answers.expectMessageDialog(QStringLiteral("两次输入的密码不相同，请重新输入。")).caption(QStringLiteral("警告")).reply(mrOk);
    form.OKBtnClick();
    EXPECT_EQ(form.result(), 0);
    form.edtPassword->clear();
    form.edtRePassword->clear();
    answers.expectMessageDialog(QStringLiteral("确实需要取消工程的密码？")).icon(mkQuestion).reply(mrNo);
    form.OKBtnClick();
    EXPECT_EQ(form.result(), 0);
    answers.expectMessageDialog(QStringLiteral("确实需要取消工程的密码？")).reply(mrYes);
    form.OKBtnClick();
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
}

// Set through the menu: the archive and the working copy hold a hash at
// once; reopening asks for it: a wrong text (also in another letter case)
// or a cancel opens nothing, the right one opens. Changing it needs the
// current one; unticking removes it.
TEST(ProjectPassword, SetReopenChangeRemove) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("加密"), 0x1);
    const QString file = bench.home.file(QStringLiteral("加密.kpj"));
    bench.SaveAs(project, file);
    {
        ScriptedAnswerer answers;
        SetPassword(answers, true, QStringLiteral("Secret1"), QStringLiteral("Secret1"));
        bench.main->mnuProjectPassword->trigger();
    }
    for (const QString &archive : {file, project->tempFileName}) {
        const QString stored = StoredPassword(archive);
        EXPECT_TRUE(ProjectPassword::IsHashed(stored)) << archive.toStdString();
        EXPECT_TRUE(ProjectPassword::Matches(stored, QStringLiteral("Secret1")));
    }
    EXPECT_FALSE(project->modified);
    bench.main->FileCloseAction->trigger();

    for (const QString &wrong : {QStringLiteral("secret1"), QStringLiteral("nope")}) {
        ScriptedAnswerer answers;
        TypePassword(answers, wrong);
        answers.expectMessageDialog(QStringLiteral("你输入的工程密码错误，不能打开工程。"))
            .caption(QStringLiteral("错误"))
            .icon(mkError)
            .reply(mrOk);
        EXPECT_FALSE(bench.navigator()->OpenProject(file));
        EXPECT_EQ(bench.navigator()->PageCount(), 0);
    }
    {
        ScriptedAnswerer answers;
        TypePassword(answers, QString());
        EXPECT_FALSE(bench.navigator()->OpenProject(file));
        EXPECT_EQ(answers.questions().size(), 1);
    }
    {
        ScriptedAnswerer answers;
        TypePassword(answers, QStringLiteral("Secret1"));
        bench.main->FileOpenActionAccept(file);
    }
    ASSERT_EQ(bench.navigator()->PageCount(), 1);
    project = bench.active();

    // Changing it: a wrong current password stops.
    {
        ScriptedAnswerer answers;
        TypePassword(answers, QStringLiteral("Secret"));
        answers.expectMessageDialog(QStringLiteral("你输入的密码不正确")).caption(QStringLiteral("错误")).reply(mrOk);
        bench.main->mnuProjectPassword->trigger();
    }
    EXPECT_TRUE(ProjectPassword::Matches(StoredPassword(file), QStringLiteral("Secret1")));
    {
        ScriptedAnswerer answers;
        TypePassword(answers, QStringLiteral("Secret1"));
        answers.expectForm(QStringLiteral("formProjectPassword")).withForm<TformProjectPassword>([](TformProjectPassword *form) {
            EXPECT_EQ(form->edtPassword->text(), QStringLiteral("Secret1")); // as typed a moment ago
            form->chkSetPassword->click();
            ScriptedAnswerer::click(form, QStringLiteral("OKBtn"));
            return form->result();
        });
        bench.main->mnuProjectPassword->trigger();
    }
    EXPECT_TRUE(StoredPassword(file).isEmpty());
    bench.main->FileCloseAction->trigger();
    ASSERT_TRUE(bench.navigator()->OpenProject(file)); // asks nothing now
}

// An archive of an older copy with the password in plain text opens with
// that text; from then on the project keeps it as a hash.
TEST(ProjectPassword, PlainTextOfOlderArchives) {
    Workbench bench;
    const QString file = bench.home.file(QStringLiteral("旧.kpj"));
    bench.SaveAs(bench.NewProject(QStringLiteral("旧"), 0x1), file);
    bench.main->FileCloseAction->trigger();
    WritePlainPassword(file, QStringLiteral("Old-Pass"));
    {
        ScriptedAnswerer answers;
        TypePassword(answers, QStringLiteral("old-pass"));
        answers.expectMessageDialog(QStringLiteral("你输入的工程密码错误，不能打开工程。")).reply(mrOk);
        EXPECT_FALSE(bench.navigator()->OpenProject(file));
    }
    {
        ScriptedAnswerer answers;
        TypePassword(answers, QStringLiteral("Old-Pass"));
        ASSERT_TRUE(bench.navigator()->OpenProject(file));
    }
    ProjectFile *project = bench.active();
    const QString kept = project->GetSysProperty(QStringLiteral("Password"));
    EXPECT_TRUE(ProjectPassword::IsHashed(kept));
    EXPECT_TRUE(ProjectPassword::Matches(kept, QStringLiteral("Old-Pass")));
    project->WriteProperties(false);
    EXPECT_TRUE(ProjectPassword::IsHashed(StoredPassword(file)));
}

// A project that was never saved gets its password in its working copy.
TEST(ProjectPassword, NewProjectWritesTheWorkingCopyOnly) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("未保存"), 0x1);
    ScriptedAnswerer answers;
    SetPassword(answers, true, QStringLiteral("p"), QStringLiteral("p"));
    bench.main->mnuProjectPassword->trigger();
    EXPECT_FALSE(project->hasFile);
    EXPECT_TRUE(ProjectPassword::Matches(StoredPassword(project->tempFileName), QStringLiteral("p")));
}
