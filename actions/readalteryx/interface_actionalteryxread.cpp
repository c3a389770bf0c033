/*
 * Builds the property panel of a read action and writes each edit straight into that action. The
 * constructor makes the widgets, then fills them from the action while filling is set, so that the
 * signals this raises change nothing. Afterwards a handler compares the new value with the stored
 * one and calls propertiesChanged when they differ; browsing for a file calls it regardless. Check
 * boxes come from readerSettingTable, whose entries tie a box name to a flag of the action. Some
 * handlers are found by Qt through widget names and the others are connected by hand.
 */
#include "interface_actionalteryxread.h"

#include "actionalteryxread.h"
#include "actions/shared/panelframe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <new>

namespace
{
// The encoding box's item that sets detectEncoding; the items before it are encoding values.
const int detectedEncodingItem = 2;

// The context is fixed to the class name, so translations must be filed under it; without one the
// English source text is shown.
QString translated(const char* text)
{
    return QCoreApplication::translate("Interface_ActionAlteryxRead", text, nullptr);
}

// The widget's own height-for-width flag stays, no stretch.
void setPolicy(QWidget* widget, QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical)
{
    QSizePolicy policy(horizontal, vertical);
    policy.setHorizontalStretch(0);
    policy.setVerticalStretch(0);
    policy.setHeightForWidth(widget->sizePolicy().hasHeightForWidth());
    widget->setSizePolicy(policy);
}
} // namespace

// Null when there is no memory for the panel object itself; the widgets its constructor makes use
// plain new.
UpdateClassWidget* ActionAlteryxRead::createPropertiesWidget(QWidget* parent)
{
    return new (std::nothrow) Interface_ActionAlteryxRead(parent, this);
}

// filling starts true because setupUi connects the handlers before the values below are put in.
// Without it, showing an encoding of 7 as no item would store -1 over it.
Interface_ActionAlteryxRead::Interface_ActionAlteryxRead(QWidget* parent, ActionAlteryxRead* action)
    : UpdateClassWidget(parent), action(action), filling(true)
{
    setupUi();

    leFilename->setText(action->fileName);
    // flag is a pointer to a bool member of the action, so the table decides which setting a box
    // shows. setChecked does not emit clicked, so no box handler runs here.
    for (const SettingBox& box : qAsConst(settingBoxes))
        box.box->setChecked(action->*box.setting->flag);
    // A stored encoding the box does not offer shows no item.
    const bool offered = action->encoding >= 0 && action->encoding < detectedEncodingItem;
    // Detection wins over the stored encoding: with it on, item 2 shows whatever encoding holds.
    // With it off, encoding 1 shows item 1 and encoding 7 shows none.
    cmbEncoding->setCurrentIndex(action->detectEncoding ? detectedEncodingItem : offered ? action->encoding : -1);
    // An offset of 0 shows as an empty box, as it skips nothing, but a limit of 0 shows as 0: only
    // a negative limit means no limit.
    leRecordOffset->setText(action->recordOffset > 0 ? QString::number(action->recordOffset) : QString());
    leRecordLimit->setText(action->recordLimit >= 0 ? QString::number(action->recordLimit) : QString());
    teColumns->setPlainText(action->columns);

    filling = false;
}

Interface_ActionAlteryxRead::~Interface_ActionAlteryxRead() = default;

void Interface_ActionAlteryxRead::applyPendingEdits() {}

void Interface_ActionAlteryxRead::setupUi()
{
    const PanelFrame frame = buildPanelFrame(this, QStringLiteral("Interface_ActionAlteryxRead"), 538, 237);
    verticalLayout = frame.verticalLayout;
    scrollArea = frame.scrollArea;
    scrollAreaWidgetContents = frame.scrollAreaWidgetContents;
    gridLayout = frame.gridLayout;

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setSpacing(6);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));

    label = new QLabel(scrollAreaWidgetContents);
    label->setObjectName(QStringLiteral("label"));
    setPolicy(label, QSizePolicy::Fixed, QSizePolicy::Preferred);
    horizontalLayout->addWidget(label);

    leFilename = new QLineEdit(scrollAreaWidgetContents);
    leFilename->setObjectName(QStringLiteral("leFilename"));
    setPolicy(leFilename, QSizePolicy::Preferred, QSizePolicy::Fixed);
    horizontalLayout->addWidget(leFilename);

    pbBrowse = new QPushButton(scrollAreaWidgetContents);
    pbBrowse->setObjectName(QStringLiteral("pbBrowse"));
    setPolicy(pbBrowse, QSizePolicy::Fixed, QSizePolicy::Fixed);
    horizontalLayout->addWidget(pbBrowse);

    gridLayout->addLayout(horizontalLayout, 0, 0, 1, 2);

    // A check box for each setting the table gives one, where the table puts it.
    for (const ReaderSetting& setting : readerSettingTable)
    {
        // A setting without a box name cannot be changed from this panel.
        if (!setting.checkBox)
            continue;
        auto* box = new QCheckBox(scrollAreaWidgetContents);
        box->setObjectName(QLatin1String(setting.checkBox));
        // Rows 0 and 4 to 7 are filled by the fixed parts of the form, so a table entry placed
        // there in column 0 or 1 would overlap them.
        gridLayout->addWidget(box, setting.row, setting.column, 1, 1);
        // Keeps the address of the table entry, as the lambda below keeps a reference to it, so
        // the table must outlive the panel.
        settingBoxes.append({&setting, box});
        // The boxes the host's contract knows have slots of their name; any other is connected here.
        const QByteArray slot = "on_" + QByteArray(setting.checkBox) + "_clicked(bool)";
        // For cb16ToKey this looks up on_cb16ToKey_clicked(bool), which exists and is connected by
        // connectSlotsByName; connecting it here too would run two handlers for one click. The
        // signature must have no spaces or parameter names to match Qt's normalized form.
        if (metaObject()->indexOfSlot(slot.constData()) < 0)
            connect(box, &QCheckBox::clicked, this, [this, &setting](bool b) { storeFlag(action->*setting.flag, b); });
    }

    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setSpacing(6);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));

    label_2 = new QLabel(scrollAreaWidgetContents);
    label_2->setObjectName(QStringLiteral("label_2"));
    horizontalLayout_2->addWidget(label_2);

    cmbEncoding = new QComboBox(scrollAreaWidgetContents);
    cmbEncoding->setObjectName(QStringLiteral("cmbEncoding"));
    horizontalLayout_2->addWidget(cmbEncoding);

    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    gridLayout->addLayout(horizontalLayout_2, 4, 0, 1, 2);

    gridLayout->addItem(new QSpacerItem(425, 21, QSizePolicy::Minimum, QSizePolicy::Expanding), 5, 0, 1, 2);

    // Must come before retranslateUi, which sets the text of the labels made there.
    setupWindowRows();

    scrollArea->setWidget(scrollAreaWidgetContents);
    verticalLayout->addWidget(scrollArea);

    retranslateUi();

    // Matches slots called on_name_signal to child widgets by object name, so it runs once all of
    // them exist and are named. Renaming a widget cuts off its handler with no compile error.
    QMetaObject::connectSlotsByName(this);
}

// The record window and the column choice, under the host's form. The host's
// contract names no slots for them: the panel connects them itself.
void Interface_ActionAlteryxRead::setupWindowRows()
{
    auto* windowRow = new QHBoxLayout();
    windowRow->setSpacing(6);
    windowRow->setObjectName(QStringLiteral("windowRow"));
    labelOffset = new QLabel(scrollAreaWidgetContents);
    labelOffset->setObjectName(QStringLiteral("labelOffset"));
    windowRow->addWidget(labelOffset);
    // Whole numbers only: anything else never reaches the settings.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,18}")), this);
    leRecordOffset = new QLineEdit(scrollAreaWidgetContents);
    leRecordOffset->setObjectName(QStringLiteral("leRecordOffset"));
    leRecordOffset->setValidator(digits);
    windowRow->addWidget(leRecordOffset);
    labelLimit = new QLabel(scrollAreaWidgetContents);
    labelLimit->setObjectName(QStringLiteral("labelLimit"));
    windowRow->addWidget(labelLimit);
    leRecordLimit = new QLineEdit(scrollAreaWidgetContents);
    leRecordLimit->setObjectName(QStringLiteral("leRecordLimit"));
    leRecordLimit->setValidator(digits);
    windowRow->addWidget(leRecordLimit);
    gridLayout->addLayout(windowRow, 6, 0, 1, 2);

    labelColumns = new QLabel(scrollAreaWidgetContents);
    labelColumns->setObjectName(QStringLiteral("labelColumns"));
    gridLayout->addWidget(labelColumns, 7, 0, 1, 1);
    teColumns = new QPlainTextEdit(scrollAreaWidgetContents);
    teColumns->setObjectName(QStringLiteral("teColumns"));
    teColumns->setMaximumHeight(80);
    gridLayout->addWidget(teColumns, 7, 1, 1, 1);

    // Empty: no skip, no limit.
    connect(leRecordOffset, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The validator allows 18 digits, and qint64 holds every number of that length, so typed
        // text cannot overflow toLongLong.
        store(action->recordOffset, text.isEmpty() ? qint64(0) : text.toLongLong());
    });
    connect(leRecordLimit, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Typing 0 stores a limit of no records, while clearing the box stores -1, which the
        // constructor shows as empty again.
        store(action->recordLimit, text.isEmpty() ? qint64(-1) : text.toLongLong());
    });
    // This signal carries no text, so the handler reads the whole box on every change and store
    // drops it if it equals what is held.
    connect(teColumns, &QPlainTextEdit::textChanged, this, [this]() { store(action->columns, teColumns->toPlainText()); });
}

// Called before the slots are connected by name and while filling is set, because clear and
// insertItems move the combo's current index, which would otherwise be taken for a choice of
// encoding.
void Interface_ActionAlteryxRead::retranslateUi()
{
    setWindowTitle(translated("Interface_ActionAlteryxRead"));
    label->setText(translated("FileName:"));
    pbBrowse->setText(translated("Browse"));
    for (const SettingBox& box : qAsConst(settingBoxes))
        box.box->setText(translated(box.setting->label));
    label_2->setText(translated("8-bit char encoding:"));
    labelOffset->setText(translated("Skip records:"));
    labelLimit->setText(translated("At most (empty: all):"));
    labelColumns->setText(translated("Columns, one name a line (empty: all):"));
    cmbEncoding->setToolTip(translated("The 8-bit text (String, V_String) of classic .yxdb files. Files of the newer "
                                       "engine's e2 layout hold every text as UTF-8, which this setting leaves as it is."));
    cmbEncoding->clear();
    // The order matters: an item's index is stored as the encoding, 0 for UTF-8 and 1 for Latin1,
    // and the last must stay at detectedEncodingItem.
    cmbEncoding->insertItems(0, QStringList() << translated("UTF-8") << translated("Latin1")
                                               << translated("Auto (UTF-8, else Windows-1252)"));
}

void Interface_ActionAlteryxRead::on_pbBrowse_clicked()
{
    // Expanded the same way as in openRecordFile, so the dialog starts at the file a run would
    // open.
    const QString startPath = action->expandFile(action->fileName);
    const QString chosen = QFileDialog::getOpenFileName(this, translated("Choose Alteryx file to read..."), startPath,
                                                        translated("Alteryx Files (*.yxdb);; All files (*.*)"));
    // A cancelled dialog gives an empty name; the stored path stays and the host is not told.
    if (chosen.isEmpty())
        return;
    // A factory-made action has no graph to make the path relative to: keep it as chosen.
    const GlobalParameters* parameters = action->globalParameters;
    // When the text differs, setText runs on_leFilename_textChanged, which is what stores the path
    // in the action.
    leFilename->setText(parameters ? parameters->contractFile(chosen) : chosen);
    // Choosing a file always tells the host, even when the stored path stays the same.
    propertiesChanged();
}

void Interface_ActionAlteryxRead::on_leFilename_textChanged(QString s)
{
    if (filling || s == action->fileName)
        return;
    action->fileName = s;
    propertiesChanged();
}

void Interface_ActionAlteryxRead::storeFlag(bool& setting, bool b)
{
    store(setting, b);
}

// Compares the characters of the names, as equal literals may have different addresses. A name
// that no box has stores nothing, so the name a slot passes must match the table's spelling
// exactly.
void Interface_ActionAlteryxRead::storeBox(const char* name, bool b)
{
    for (const SettingBox& box : qAsConst(settingBoxes))
    {
        if (qstrcmp(box.setting->checkBox, name) == 0)
            storeFlag(action->*box.setting->flag, b);
    }
}

// The panel's slots, one per check box by its name, as the host connects them.
void Interface_ActionAlteryxRead::on_cb16ToKey_clicked(bool b)
{
    storeBox("cb16ToKey", b);
}

void Interface_ActionAlteryxRead::on_cb32ToKey_clicked(bool b)
{
    storeBox("cb32ToKey", b);
}

void Interface_ActionAlteryxRead::on_cb64ToKey_clicked(bool b)
{
    storeBox("cb64ToKey", b);
}

void Interface_ActionAlteryxRead::on_cbProcessBlob_clicked(bool b)
{
    storeBox("cbProcessBlob", b);
}

void Interface_ActionAlteryxRead::on_cbSpatialAsGeoJSON_clicked(bool b)
{
    storeBox("cbSpatialAsGeoJSON", b);
}

// Choosing Auto changes only detectEncoding; choosing a plain encoding sets both fields before the
// host is told once, so it never sees a half-made change.
void Interface_ActionAlteryxRead::on_cmbEncoding_currentIndexChanged(int i)
{
    if (filling)
        return;
    // The detected encoding leaves encoding as it was, for when it is switched off.
    if (i == detectedEncodingItem)
    {
        storeFlag(action->detectEncoding, true);
        return;
    }
    // Testing the index alone would not do: with encoding 1 and Auto on, picking Latin1 gives i ==
    // 1 yet must still switch detection off.
    if (i == action->encoding && !action->detectEncoding)
        return;
    action->encoding = i;
    action->detectEncoding = false;
    propertiesChanged();
}
