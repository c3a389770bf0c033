/*
 * Builds the properties panel of the SignatureCrypto action from XML attributes and checks both
 * directions of its link to the action: stored settings appear in the widgets, and simulated
 * clicks and keys change the action, its saved XML and a count of notifications. The table-driven
 * panel tests build a fresh host for each case, so every count starts at zero. Within a case the
 * order matters: build the host, act on a widget, then read the action and the count. The column
 * chooser and main window are registered with MainUI as pointers to test locals, so they have to
 * be cleared before those locals go.
 */
#include "actions/signaturecrypto/actionsignaturecrypto.h"
#include "host/mainui.h"
#include "panelhost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace
{
// The two texts cbAddBE switches between: this one for job 0, the next for job 1.
const char* const certificateText = "Add BEGIN/END CERTIFICATION around the certif.";
const char* const signatureText = "Add BEGIN/END PKCS7 around the signature";

// A copy by value of seven settings, so that two actions can be compared in one expression. A
// setting added here has to go into both the constructor and operator==, or a difference in it
// goes unnoticed.
struct ExtractorSettings
{
    QString col, prefix;
    qint32 job, nCertif;
    bool addBE, extractExtension, auditColumns;

    explicit ExtractorSettings(const ActionSignatureCrypto* a)
        : col(a->col), prefix(a->prefix), job(a->job), nCertif(a->nCertif), addBE(a->addBE),
          extractExtension(a->extractExtension), auditColumns(a->auditColumns)
    {}
    bool operator==(const ExtractorSettings& o) const
    {
        return col == o.col && prefix == o.prefix && job == o.job && nCertif == o.nCertif && addBE == o.addBE &&
               extractExtension == o.extractExtension && auditColumns == o.auditColumns;
    }
};

// A panel host fixed to the SignatureCrypto action; attributes is the text of the XML attributes
// the action is loaded from, and may be empty.
class ExtractorPanel : public PanelHost
{
public:
    explicit ExtractorPanel(const QString& attributes) : PanelHost(QStringLiteral("SignatureCrypto"), attributes) {}
    // The cast is unchecked and relies on the constructor above, which always asks for
    // SignatureCrypto.
    ActionSignatureCrypto* extractor() const { return static_cast<ActionSignatureCrypto*>(action()); }
    // Counts notifications since the panel was built. Tests compare exact numbers, so a setting
    // that notifies twice for one edit fails as surely as one that stays silent.
    int notified() const { return panel()->changeCount(); }
};

// The host's column chooser, answered by the test; it records what it was asked.
struct ChooserAnswer
{
    // The test sets ok and name before the click, and the chooser fills in the remaining fields.
    // Left at false, ok stands for a cancelled dialog.
    bool ok = false;
    QString name;
    int calls = 0;
    QString askedFor;
    ActionItem* askedBy = nullptr;
    QWidget* parent = nullptr;

    // The lambda keeps this, so the object must stay in place, neither copied nor moved, for as
    // long as the chooser is installed.
    void install()
    {
        MainUI::setColumnChooser([this](QWidget* p, const QString& current, ActionItem* action, bool* accepted) {
            ++calls;
            parent = p;
            askedFor = current;
            askedBy = action;
            *accepted = ok;
            return name;
        });
    }
    // Takes the callback out again, as it would otherwise outlive the object it points to and be
    // called by a later test.
    ~ChooserAnswer() { MainUI::setColumnChooser(nullptr); }
};

// Aims at the square indicator at the left edge. Several of these boxes span two grid columns, so
// the centre of the widget may lie to the right of the text, where a click does nothing.
void clickIndicator(QCheckBox* box)
{
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->height() / 2, box->height() / 2));
}
} // namespace

// Pins down the form itself: object names, slots, grid cells and fixed texts. The other tests find
// their widgets by these names, so a renamed widget has to be changed there too.
TEST(ExtractorPanelForm, TreeNamesTextsAndLayout)
{
    // The braces are needed: with round brackets this line would declare a function taking a
    // function, not a variable.
    ExtractorPanel host{QString()};
    UpdateClassWidget* panel = host.panel();
    ASSERT_NE(panel, nullptr);

    const QMetaObject* meta = panel->metaObject();
    EXPECT_STREQ(meta->className(), "Interface_ActionSignatureCrypto");
    // Holds only while no class between the panel and QWidget has a meta-object of its own.
    EXPECT_EQ(meta->superClass(), &QWidget::staticMetaObject);
    // The list is in meta-object order, because the loop below compares by index. Signatures are
    // in Qt's normalised form, where a const QString& parameter reads QString. The names have the
    // on_object_signal shape that Qt's connectSlotsByName looks up, so renaming a widget means
    // renaming its slot.
    const char* expectedSlots[] = {"on_cmbJob_currentIndexChanged(int)", "on_pbCol_clicked()",
                                   "on_cbAddBE_clicked(bool)",           "on_cbExtensions_clicked(bool)",
                                   "on_lePrefix_textChanged(QString)",   "on_sbNCertif_valueChanged(int)",
                                   "on_cbAuditColumns_clicked(bool)",    "on_cbInventory_clicked(bool)",
                                   "on_cbEach_clicked(bool)",            "on_leTrustFile_textChanged(QString)",
                                   "on_leIntermediatesFile_textChanged(QString)",
                                   "on_leAsOf_textChanged(QString)"};
    const int slotCount = int(sizeof expectedSlots / sizeof expectedSlots[0]);
    // methodCount() includes inherited methods and methodOffset() is where the panel's own begin,
    // so the difference is the number the panel adds. The check is fatal because the loop relies
    // on that many entries.
    ASSERT_EQ(meta->methodCount() - meta->methodOffset(), slotCount);
    for (int i = 0; i < slotCount; ++i)
    {
        const QMetaMethod slot = meta->method(meta->methodOffset() + i);
        EXPECT_EQ(slot.methodSignature(), QByteArray(expectedSlots[i]));
        EXPECT_EQ(slot.access(), QMetaMethod::Private);
        EXPECT_EQ(slot.methodType(), QMetaMethod::Slot);
    }

    EXPECT_EQ(panel->objectName(), "Interface_ActionSignatureCrypto");
    EXPECT_EQ(panel->windowTitle(), "Interface_ActionSignatureCrypto");

    QGridLayout* grid = checkedPanelFrame(panel);
    ASSERT_NE(grid, nullptr);
    // The widget that carries the grid is the parent expected for each cell below, rather than the
    // panel itself.
    QWidget* contents = grid->parentWidget();

    struct Cell
    {
        const char* name;
        int row, column, columnSpan;
        const char* text; // null: not a label or check box with a fixed text
    };
    // Each widget's parent, place in the grid and fixed text.
    auto expectCells = [&host](QGridLayout* layout, QWidget* parent, std::initializer_list<Cell> expected) {
        // A widget that cannot be found ends the lambda, so the remaining cells of that table go
        // unchecked while the test carries on.
        for (const Cell& cell : expected)
        {
            SCOPED_TRACE(cell.name);
            QWidget* widget = host.child<QWidget>(cell.name);
            ASSERT_NE(widget, nullptr);
            EXPECT_EQ(widget->parentWidget(), parent);
            int row, column, rowSpan, columnSpan;
            // getItemPosition works on an item index, so the widget is first looked up in the
            // layout. The row span has no column in the table and is expected to be 1 throughout.
            layout->getItemPosition(layout->indexOf(widget), &row, &column, &rowSpan, &columnSpan);
            EXPECT_EQ(QVector<int>({row, column, rowSpan, columnSpan}),
                      QVector<int>({cell.row, cell.column, 1, cell.columnSpan}));
            if (!cell.text)
                continue;
            // A row that gives a text must name a label or a button, the two kinds handled here.
            if (auto* label = qobject_cast<QLabel*>(widget))
                EXPECT_EQ(label->text(), cell.text);
            else
                EXPECT_EQ(qobject_cast<QAbstractButton*>(widget)->text(), cell.text);
        }
    };
    // cbAddBE has no fixed text because its wording follows the job, and gbInventory has a title
    // instead, checked further down.
    expectCells(grid, contents, {
        {"label", 0, 0, 1, "Extract data from:"},
        {"cmbJob", 0, 1, 1, nullptr},
        {"label_8", 1, 0, 1, "PEM-encoded input data:"},
        {"pbCol", 1, 1, 1, nullptr},
        {"label_2", 2, 0, 1, "Column's Names Prefix:"},
        {"lePrefix", 2, 1, 1, nullptr},
        {"lblNCertif", 3, 0, 1, "Number of certificate to Extract:"},
        {"sbNCertif", 3, 1, 1, nullptr},
        {"cbAddBE", 4, 0, 2, nullptr},
        {"cbExtensions", 5, 0, 2, "extract X509v3 extensions?"},
        {"cbAuditColumns", 6, 0, 2, "add audit columns (fingerprints, key, signature, self-signed)?"},
        {"gbInventory", 7, 0, 2, nullptr},
    });

    // The order of the items matters as well as their texts: the index of an item is the job
    // number that gets stored, 0 for certificates and 1 for signatures.
    auto* cmbJob = host.child<QComboBox>("cmbJob");
    ASSERT_EQ(cmbJob->count(), 2);
    EXPECT_EQ(cmbJob->itemText(0), "X509 Certificates");
    EXPECT_EQ(cmbJob->itemText(1), "PKCS7 Signatures");

    auto* pbCol = host.child<QPushButton>("pbCol");
    EXPECT_EQ(pbCol->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    EXPECT_EQ(pbCol->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
    EXPECT_EQ(pbCol->sizePolicy().horizontalStretch(), 1);
    EXPECT_EQ(pbCol->styleSheet(), "QPushButton  { background-color: #FFFFFF; }");

    // These bounds explain later cases: a stored count of 0 is shown as 1, and a stored 1000 as
    // 999.
    auto* sbNCertif = host.child<QSpinBox>("sbNCertif");
    EXPECT_EQ(sbNCertif->minimum(), 1);
    EXPECT_EQ(sbNCertif->maximum(), 999);

    // The inventory group's own grid.
    auto* group = host.child<QGroupBox>("gbInventory");
    EXPECT_EQ(group->title(), "Inventory");
    // The cast gives null if the group has no layout or one of another kind. Rows start from 0
    // again here, and the expected parent is the group.
    auto* inner = qobject_cast<QGridLayout*>(group->layout());
    ASSERT_NE(inner, nullptr);
    expectCells(inner, group, {
        {"cbInventory", 0, 0, 2,
         "add inventory columns (trust, expiry, validation level, CT timestamps, alternative names)?"},
        {"lblTrustFile", 1, 0, 1, "Trusted certificates (PEM file):"},
        {"leTrustFile", 1, 1, 1, nullptr},
        {"lblIntermediatesFile", 2, 0, 1, "Further intermediates (PEM file):"},
        {"leIntermediatesFile", 2, 1, 1, nullptr},
        {"lblAsOf", 3, 0, 1, "As of (YYYY-MM-DD[Thh:mm:ssZ]):"},
        {"leAsOf", 3, 1, 1, nullptr},
        {"cbEach", 4, 0, 2, "one row per certificate of a cell?"},
    });
    // A placeholder is shown only while the field is empty and is not part of text(), so it never
    // ends up in the settings.
    EXPECT_EQ(host.child<QLineEdit>("leTrustFile")->placeholderText(), "the system's");
    EXPECT_EQ(host.child<QLineEdit>("leAsOf")->placeholderText(), "the moment the run starts");

    // Row 8 lies just below the inventory group. Its expanding spacer takes up spare height, which
    // keeps the rows above together at the top.
    QLayoutItem* bottom = grid->itemAtPosition(8, 0);
    ASSERT_NE(bottom, nullptr);
    ASSERT_NE(bottom->spacerItem(), nullptr);
    EXPECT_EQ(bottom->sizeHint(), QSize(20, 192));
    EXPECT_EQ(bottom->spacerItem()->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
}

// Creates the panel straight from the action with no parent, so the size read is the one the form
// gives itself. The panel is declared after the action and is therefore destroyed before it.
TEST(ExtractorPanelForm, InitialSize)
{
    std::unique_ptr<ActionItem> factory(testPlugin().createAction(QStringLiteral("SignatureCrypto")));
    ASSERT_NE(factory, nullptr);
    std::unique_ptr<UpdateClassWidget> panel(factory->createPropertiesWidget(nullptr));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->size(), QSize(562, 237));
}

// A new panel shows the settings (the spin box bounded to what it offers) and
// neither writes them nor notifies.
TEST(ExtractorPanel, BuildingChangesNothing)
{
    // spinValue is what the spin box shows, which can differ from the count stored in the
    // attributes.
    struct Case
    {
        const char* attributes;
        const char* column;
        const char* prefix;
        int spinValue;
        bool addBE, extensions, audit;
    };
    // For nCertif='0' the box shows 1 and for '1000' it shows 999, yet the action must keep 0 and
    // 1000. The first row gives the defaults, and the row with an escaped apostrophe checks that
    // the button shows the decoded name.
    const Case cases[] = {
        {"", "", "", 1, true, true, false},
        {"col='pem' job='1' nCertif='3' addBE='0' extractExtension='0' prefix='s_'", "pem", "s_", 3, false, false,
         false},
        {"col='a&apos;b' job='2'", "a'b", "", 1, true, true, false},
        {"job='1' nCertif='0'", "", "", 1, true, true, false},
        {"job='1' nCertif='1000'", "", "", 999, true, true, false},
        {"col='pem' auditColumns='1'", "pem", "", 1, true, true, true},
        {"extractExtension='0' auditColumns='0'", "", "", 1, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        ExtractorPanel host(QString::fromUtf8(c.attributes));
        // A second action loaded from the same attributes but never given a panel. Any difference
        // between the two must come from building the panel.
        std::unique_ptr<ActionItem> untouched(
            host.action()->createFromXML(settingsElement(QString::fromUtf8(c.attributes)), &host.parameters()));

        EXPECT_TRUE(ExtractorSettings(host.extractor()) ==
                    ExtractorSettings(static_cast<ActionSignatureCrypto*>(untouched.get())));
        // The saved XML is compared as well, which also covers settings that ExtractorSettings
        // does not hold.
        EXPECT_EQ(savedSettings(host.action()), savedSettings(untouched.get()));
        EXPECT_EQ(host.notified(), 0);

        EXPECT_EQ(host.child<QPushButton>("pbCol")->text(), QString::fromUtf8(c.column));
        EXPECT_EQ(host.child<QLineEdit>("lePrefix")->text(), QString::fromUtf8(c.prefix));
        EXPECT_EQ(host.child<QSpinBox>("sbNCertif")->value(), c.spinValue);
        EXPECT_EQ(host.child<QCheckBox>("cbAddBE")->isChecked(), c.addBE);
        EXPECT_EQ(host.child<QCheckBox>("cbExtensions")->isChecked(), c.extensions);
        EXPECT_EQ(host.child<QCheckBox>("cbAuditColumns")->isChecked(), c.audit);
    }
}

// What the job decides on a new panel.
TEST(ExtractorPanel, JobWidgetsFollowTheStoredJob)
{
    // extensionsShown stands for both certificate check boxes, and countShown for the count's
    // label and spin box.
    struct Case
    {
        int job;
        int comboIndex;
        const char* comboText;
        const char* addBEText;
        bool extensionsShown, countShown;
    };
    // The last row stores a job with no item in the list. The combo box then has index -1 and no
    // text, the widgets are shown as for signatures, and the stored 2 is left as it is.
    const Case cases[] = {
        {0, 0, "X509 Certificates", certificateText, true, false},
        {1, 1, "PKCS7 Signatures", signatureText, false, true},
        // Neither item: the check box keeps the empty text of the form.
        {2, -1, "", "", false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.job);
        ExtractorPanel host(QStringLiteral("job='%1'").arg(c.job));
        EXPECT_EQ(host.extractor()->job, c.job);
        auto* combo = host.child<QComboBox>("cmbJob");
        EXPECT_EQ(combo->currentIndex(), c.comboIndex);
        EXPECT_EQ(combo->currentText(), c.comboText);
        EXPECT_EQ(host.child<QCheckBox>("cbAddBE")->text(), c.addBEText);
        // isVisible() is true only when all parents are shown too, so these checks need a host
        // whose panel is on show.
        EXPECT_EQ(host.child<QCheckBox>("cbExtensions")->isVisible(), c.extensionsShown);
        EXPECT_EQ(host.child<QCheckBox>("cbAuditColumns")->isVisible(), c.extensionsShown);
        EXPECT_EQ(host.child<QLabel>("lblNCertif")->isVisible(), c.countShown);
        EXPECT_EQ(host.child<QSpinBox>("sbNCertif")->isVisible(), c.countShown);
        // These widgets stay visible whatever the job is.
        for (const char* always : {"label", "cmbJob", "label_8", "pbCol", "label_2", "lePrefix", "cbAddBE"})
            EXPECT_TRUE(host.child<QWidget>(always)->isVisible()) << always;
        EXPECT_EQ(host.notified(), 0);
    }
}

// Choosing the other item switches the widgets at once and tells the host.
TEST(ExtractorPanel, JobChangeStoresSwitchesAndNotifies)
{
    // newJob is also the combo index expected after the key press.
    struct Case
    {
        int storedJob;
        Qt::Key key;
        int newJob;
        const char* addBEText;
        bool extensionsShown;
    };
    // From job 2 the combo box has no current item, so Key_Down goes from index -1 to 0, the
    // certificates, and not to a job after 2.
    const Case cases[] = {
        {0, Qt::Key_Down, 1, signatureText, false},
        {1, Qt::Key_Up, 0, certificateText, true},
        {2, Qt::Key_Down, 0, certificateText, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.storedJob);
        ExtractorPanel host(QStringLiteral("col='pem' job='%1'").arg(c.storedJob));
        QTest::keyClick(host.child<QComboBox>("cmbJob"), c.key);

        EXPECT_EQ(host.extractor()->job, c.newJob);
        // One key press gives one notification: changing the check box text and the visible
        // widgets must not add more.
        EXPECT_EQ(host.notified(), 1);
        EXPECT_EQ(host.child<QComboBox>("cmbJob")->currentIndex(), c.newJob);
        EXPECT_EQ(host.child<QCheckBox>("cbAddBE")->text(), c.addBEText);
        EXPECT_EQ(host.child<QCheckBox>("cbExtensions")->isVisible(), c.extensionsShown);
        EXPECT_EQ(host.child<QCheckBox>("cbAuditColumns")->isVisible(), c.extensionsShown);
        EXPECT_EQ(host.child<QSpinBox>("sbNCertif")->isVisible(), !c.extensionsShown);
        EXPECT_EQ(host.child<QLabel>("lblNCertif")->isVisible(), !c.extensionsShown);
        // A change of job leaves the chosen column alone.
        EXPECT_EQ(host.extractor()->col, "pem");
    }
}

TEST(ExtractorPanel, ColumnChooserAnswers)
{
    struct Case
    {
        const char* label;
        bool ok;
        const char* answer;
        const char* stored;
        int notified;
    };
    // In the cancelled row the chooser still returns "other", which must be ignored because it
    // reports false. Accepting the column already stored counts as no change, so only the last row
    // notifies.
    const Case cases[] = {
        {"cancelled", false, "other", "pem", 0},
        {"same column", true, "pem", "pem", 0},
        {"new column", true, "certificate", "certificate", 1},
    };
    // Never shown; it serves as a distinct address, to prove that the chooser gets the main window
    // as parent and not the panel.
    QWidget mainWindow;
    MainUI::setWindow(&mainWindow);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        ExtractorPanel host(QStringLiteral("col='pem' prefix='p'"));
        // Declared inside the loop, so its destructor removes the chooser after each case before
        // the next one installs its own.
        ChooserAnswer chooser;
        chooser.ok = c.ok;
        chooser.name = QString::fromUtf8(c.answer);
        chooser.install();

        QTest::mouseClick(host.child<QPushButton>("pbCol"), Qt::LeftButton);

        EXPECT_EQ(chooser.calls, 1);
        // The chooser is given the column stored so far, so it can start from it.
        EXPECT_EQ(chooser.askedFor, "pem");
        EXPECT_EQ(chooser.askedBy, host.action());
        EXPECT_EQ(chooser.parent, &mainWindow);
        EXPECT_EQ(host.extractor()->col, c.stored);
        EXPECT_EQ(host.child<QPushButton>("pbCol")->text(), c.stored);
        EXPECT_EQ(host.notified(), c.notified);
        EXPECT_EQ(host.extractor()->prefix, "p");
    }
    // The window is a local variable, so the pointer is cleared before it is destroyed.
    MainUI::setWindow(nullptr);
}

TEST(ExtractorPanel, CheckBoxClicksStoreAndNotifyEachTime)
{
    struct Case
    {
        const char* name;
        // A pointer to member lets one loop body read a different flag of the action for each row.
        bool ActionSignatureCrypto::*setting;
        bool byDefault;
        const char* savedWhenFlipped; // the attribute the saved element gains
    };
    // The saved element leaves out a setting that has its default value. Boxes that start checked
    // therefore gain a '0' when flipped, and boxes that start unchecked gain a '1'.
    const Case cases[] = {
        {"cbAddBE", &ActionSignatureCrypto::addBE, true, " addBE='0'"},
        {"cbExtensions", &ActionSignatureCrypto::extractExtension, true, " extractExtension='0'"},
        {"cbAuditColumns", &ActionSignatureCrypto::auditColumns, false, " auditColumns='1'"},
        {"cbInventory", &ActionSignatureCrypto::inventoryColumns, false, " inventoryColumns='1'"},
        {"cbEach", &ActionSignatureCrypto::oneRowPerCertificate, false, " oneRowPerCertificate='1'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExtractorPanel host{QString()};
        auto* box = host.child<QCheckBox>(c.name);
        ASSERT_EQ(host.extractor()->*c.setting, c.byDefault);
        ASSERT_EQ(box->isChecked(), c.byDefault);
        // Kept as the reference for the end of the case: two clicks must bring the saved text back
        // exactly.
        const QString saved = savedSettings(host.action());
        EXPECT_FALSE(saved.contains(QLatin1String(c.savedWhenFlipped))) << saved.toStdString();

        clickIndicator(box);
        EXPECT_EQ(host.extractor()->*c.setting, !c.byDefault);
        EXPECT_EQ(host.notified(), 1);
        EXPECT_TRUE(savedSettings(host.action()).contains(QLatin1String(c.savedWhenFlipped)));
        clickIndicator(box);
        EXPECT_EQ(host.extractor()->*c.setting, c.byDefault);
        // Going back to the default is a change like any other, so it notifies too.
        EXPECT_EQ(host.notified(), 2);
        EXPECT_EQ(savedSettings(host.action()), saved);
    }
}

// The inventory group: shown for certificates only; its fields show the stored
// settings, and typing stores each text and saves it when it is not empty.
TEST(ExtractorPanel, InventoryGroup)
{
    for (const int job : {0, 1})
    {
        ExtractorPanel host(QStringLiteral("job='%1'").arg(job));
        // The group's visibility can be judged only once the panel is shown, as a child of a
        // hidden widget never counts as visible.
        host.panel()->show();
        EXPECT_EQ(host.child<QWidget>("gbInventory")->isVisible(), job == 0) << job;
    }

    // The trust file has an escaped ampersand, so /r&amp;oots.pem in the XML must show as
    // /r&oots.pem in both the field and the action.
    const QString stored = QStringLiteral("inventoryColumns='1' trustFile='/r&amp;oots.pem' "
                                          "intermediatesFile='chain.pem' asOf='2026-06-01' oneRowPerCertificate='1'");
    ExtractorPanel filled(stored);
    // Filling the fields from stored settings must not count as editing, although setting a text
    // makes a line edit emit textChanged.
    EXPECT_EQ(filled.notified(), 0);
    EXPECT_TRUE(filled.child<QCheckBox>("cbInventory")->isChecked());
    EXPECT_TRUE(filled.child<QCheckBox>("cbEach")->isChecked());
    EXPECT_EQ(filled.child<QLineEdit>("leTrustFile")->text(), "/r&oots.pem");
    EXPECT_EQ(filled.child<QLineEdit>("leIntermediatesFile")->text(), "chain.pem");
    EXPECT_EQ(filled.child<QLineEdit>("leAsOf")->text(), "2026-06-01");
    EXPECT_EQ(filled.extractor()->trustFile, "/r&oots.pem");

    struct Field
    {
        const char* name;
        QString ActionSignatureCrypto::*setting;
        const char* attribute;
    };
    // The leading space and the opening quote make the search match a whole attribute name and not
    // the tail of a longer one.
    const Field fields[] = {
        {"leTrustFile", &ActionSignatureCrypto::trustFile, " trustFile='"},
        {"leIntermediatesFile", &ActionSignatureCrypto::intermediatesFile, " intermediatesFile='"},
        {"leAsOf", &ActionSignatureCrypto::asOf, " asOf='"},
    };
    for (const Field& f : fields)
    {
        SCOPED_TRACE(f.name);
        ExtractorPanel host{QString()};
        auto* edit = host.child<QLineEdit>(f.name);
        EXPECT_FALSE(savedSettings(host.action()).contains(QLatin1String(f.attribute)));
        edit->setFocus();
        // Two characters make two text changes and so two notifications. For the date field it
        // also shows that the text is stored as typed, with no check of its format.
        QTest::keyClicks(edit, QStringLiteral("2x"));
        EXPECT_EQ(host.extractor()->*f.setting, "2x");
        EXPECT_EQ(host.notified(), 2);
        EXPECT_TRUE(savedSettings(host.action()).contains(QLatin1String(f.attribute) + "2x'"));
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Backspace);
        // After two more changes the setting is empty, the count is 4, and the attribute drops out
        // of the saved element.
        EXPECT_TRUE((host.extractor()->*f.setting).isEmpty());
        EXPECT_EQ(host.notified(), 4);
        EXPECT_FALSE(savedSettings(host.action()).contains(QLatin1String(f.attribute)));
        // A text set behind the panel's back is stored again from the field by applyPendingEdits.
        host.extractor()->*f.setting = QStringLiteral("elsewhere");
        // The field is empty while the action holds "elsewhere". The widget wins, so the empty
        // text is written back and counts as the fifth notification.
        host.panel()->applyPendingEdits();
        EXPECT_TRUE((host.extractor()->*f.setting).isEmpty());
        EXPECT_EQ(host.notified(), 5);
    }
}

TEST(ExtractorPanel, TypingAndDeletingInThePrefixStoresEveryText)
{
    ExtractorPanel host(QStringLiteral("prefix='s'"));
    auto* edit = host.child<QLineEdit>("lePrefix");
    edit->setFocus();
    // Puts the cursor at the end without selecting anything, so the underscore is added after "s"
    // and neither goes before it nor replaces it.
    edit->end(false);

    QTest::keyClick(edit, Qt::Key_Underscore);
    EXPECT_EQ(host.extractor()->prefix, "s_");
    EXPECT_EQ(host.notified(), 1);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(host.extractor()->prefix, "s");
    EXPECT_EQ(host.notified(), 2);
}

TEST(ExtractorPanel, SpinBoxStoresItsValue)
{
    // Job 1 is needed because the spin box is hidden for certificates. Each arrow key moves the
    // count by one, 3 to 4 and back, and notifies once.
    ExtractorPanel host(QStringLiteral("job='1' nCertif='3'"));
    auto* spin = host.child<QSpinBox>("sbNCertif");
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(host.extractor()->nCertif, 4);
    EXPECT_EQ(host.notified(), 1);
    QTest::keyClick(spin, Qt::Key_Down);
    EXPECT_EQ(host.extractor()->nCertif, 3);
    EXPECT_EQ(host.notified(), 2);
}

// applyPendingEdits moves into the action what only the widgets still hold.
TEST(ExtractorPanel, ApplyPendingEdits)
{
    // prefix and nCertif are the values expected in the action after the call.
    struct Case
    {
        const char* attributes;
        const char* prefixElsewhere; // set on the action behind the panel's back; null: untouched
        const char* prefix;
        int nCertif;
        int notified;
    };
    // Each setting that differs from its widget gives one notification. The first row has no
    // difference and gives 0; the last has both a changed prefix and a count of 0 shown as 1,
    // which gives 2.
    const Case cases[] = {
        {"col='pem' job='1' nCertif='3' prefix='s_'", nullptr, "s_", 3, 0},
        {"job='1' nCertif='0'", nullptr, "", 1, 1},
        {"job='1' nCertif='1000'", nullptr, "", 999, 1},
        {"job='0' nCertif='1000'", nullptr, "", 999, 1}, // also when the count is hidden
        {"prefix='s_'", "x_", "s_", 1, 1},
        {"prefix='s_' nCertif='0'", "x_", "s_", 1, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        ExtractorPanel host(QString::fromUtf8(c.attributes));
        // Writing to the action directly leaves the line edit at "s_", so the two disagree until
        // applyPendingEdits settles it in favour of the widget.
        if (c.prefixElsewhere)
            host.extractor()->prefix = QString::fromUtf8(c.prefixElsewhere);

        host.panel()->applyPendingEdits();
        EXPECT_EQ(host.extractor()->prefix, c.prefix);
        EXPECT_EQ(host.extractor()->nCertif, c.nCertif);
        EXPECT_EQ(host.notified(), c.notified);

        // A second call finds nothing left.
        host.panel()->applyPendingEdits();
        // The count must not rise again: once the action and the widgets agree, a further call
        // neither writes nor notifies.
        EXPECT_EQ(host.notified(), c.notified);
    }
}
