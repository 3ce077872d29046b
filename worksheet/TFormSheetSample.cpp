/*
 * Shows the sample workbooks of a template as tabs. LoadSheetSamples reads the sample file names
 * from the system and user sample tables into sampleFiles, one tab each. Selecting a tab opens
 * that file in the disabled cell view and fills noted cells from the active project. The tab index
 * is the index into sampleFiles, so both must be built together. Result 1 asks to create a
 * worksheet from GetSelectedSampleFile.
 */
#include "TFormSheetSample.h"

#include "AppFolder.h"
#include "DialogButtons.h"
#include "EDatabaseError.h"
#include "LibraryTemplateFile.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "SysDataDef.h"
#include "TCell.h"
#include "TField.h"
#include "TParams.h"
#include "TQuery.h"
#include "Utility.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

TFormSheetSample::TFormSheetSample(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("FormSheetSample"));
    setWindowTitle(QStringLiteral("范例"));
    resize(800, 580);
    setSizeGripEnabled(true);

    tbc1 = new QTabBar(this);
    tbc1->setObjectName(QStringLiteral("tbc1"));
    tbc1->setExpanding(false);
    cell2 = new TCell(this);
    cell2->setObjectName(QStringLiteral("cell2"));

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setFixedHeight(41);
    btnCreateDoc = DialogButton(this, "btnCreateDoc", QStringLiteral("依范例创建表格"), [this] { done(1); },
                                EnterKey::Default);
    btnCancel = DialogButton(this, "btnCancel", QStringLiteral("取消"), [this] { done(2); });
    // The two buttons stay centred with their gap.
    auto *buttons = new QHBoxLayout(pnlBottom);
    buttons->addStretch();
    buttons->addWidget(btnCreateDoc);
    buttons->addSpacing(24);
    buttons->addWidget(btnCancel);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tbc1);
    layout->addWidget(cell2, 1);
    layout->addWidget(pnlBottom);

    // Every tab change reloads the sample shown.
    connect(tbc1, &QTabBar::currentChanged, this, [this] { tbc1Change(); });
}

TFormSheetSample::~TFormSheetSample() = default;

void TFormSheetSample::LoadSheetSamples(double templateKey) {
    {
        // Removing and adding tabs would fire currentChanged and open samples halfway through; the
        // blocker silences it, and the first tab is loaded once below.
        const QSignalBlocker quiet(tbc1);
        sampleFiles.clear();
        while (tbc1->count() > 0)
            tbc1->removeTab(0);
        // System samples come first and the numbering runs on: two system samples and one user
        // sample give 示例1 to 示例3.
        for (const QString &table : {QStringLiteral("SysSample.db"), QStringLiteral("UserSample.db")}) {
            TQuery qrySample;
            qrySample.SetDatabaseName(AppFolder() + LibFolderName);
            qrySample.SQL().Add(QStringLiteral("select SampleId,SampleFileName from ") + table +
                                QStringLiteral(" where TemplateId=:templateId"));
            qrySample.ParamByName(QStringLiteral("templateId"))->SetAsFloat(templateKey);
            try {
                qrySample.Open();
            } catch (const EDatabaseError &) {
                continue; // a library without that table has no such samples
            }
            for (qrySample.First(); !qrySample.Eof(); qrySample.Next()) {
                sampleFiles.append(qrySample.FieldByName(QStringLiteral("SampleFileName"))->AsString());
                tbc1->addTab(QStringLiteral("示例") + QString::number(sampleFiles.size()));
            }
            qrySample.Close();
        }
    }
    if (!sampleFiles.isEmpty()) {
        tbc1->setCurrentIndex(0);
        // The index is already 0 once the first tab was added, so setting it emits nothing; the
        // sample is opened directly.
        tbc1Change();
    }
}

QString TFormSheetSample::GetSelectedSampleFile() const {
    const int index = tbc1->currentIndex();
    // Returns an empty string when no tab is current.
    return index >= 0 && index < sampleFiles.size() ? sampleFiles.at(index) : QString();
}

void TFormSheetSample::tbc1Change() {
    const int index = tbc1->currentIndex();
    if (index < 0 || index >= sampleFiles.size())
        return;
    const QString path = AppFolder() + LibFolderName + u'/' + sampleFiles.at(index) + QStringLiteral(".cll");
    // A result above 0 counts as opened; otherwise the view is closed and disabled, and the create
    // button stays off.
    const bool opened = OpenLibraryWorkbook(*cell2, path) > 0;
    btnCreateDoc->setEnabled(opened);
    if (!opened) {
        cell2->closefile();
        cell2->setEnabled(false);
        return;
    }
    // With an active project, each cell that has a note and a type attribute and is not locked
    // gets the project's property of that name, so the sample shows the project's values.
    if (const ProjectFile *project = ProgramGlobals::activeProject())
        for (int s = 0; s < cell2->GetTotalSheets(); ++s)
            for (int c = 0; c < cell2->GetCols(s); ++c)
                for (int r = 0; r < cell2->GetRows(s); ++r) {
                    if (cell2->GetCellNote(c, r, s).isEmpty())
                        continue;
                    const QString name = GetCellTypeAttr(cell2, s, c, r);
                    if (!name.isEmpty() && !IsCellLocked(cell2, s, c, r))
                        cell2->S(c, r, s, project->GetProperty(name));
                }
    // Disabled so the sample cannot be edited; it is redrawn, then recalculated so formulas use
    // the filled values.
    cell2->setEnabled(false);
    cell2->ReDraw();
    cell2->CalculateAll();
}
