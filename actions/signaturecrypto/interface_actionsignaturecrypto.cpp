/*
 * Builds the property panel of the action and keeps the two in step. The constructor creates the
 * widgets, connects the slots by name and then copies the settings in, with filling set so that
 * the copying is not taken for editing. After that each slot writes its one setting into the
 * action and calls propertiesChanged. The job setting also decides which widgets are visible,
 * through updateJobWidgets.
 */
#include "interface_actionsignaturecrypto.h"

#include "actionsignaturecrypto.h"
#include "actions/shared/panelframe.h"
#include "host/mainui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>
#include <new>

namespace
{
// Looks the text up in the translation context named after the panel class; without a translation
// the source text comes back.
QString translated(const char* text)
{
    return QCoreApplication::translate("Interface_ActionSignatureCrypto", text, nullptr);
}
} // namespace

// A member of the action, defined here where the panel class is complete. With nothrow, failing to
// allocate the panel object gives null instead of an exception.
UpdateClassWidget* ActionSignatureCrypto::createPropertiesWidget(QWidget* parent)
{
    return new (std::nothrow) Interface_ActionSignatureCrypto(parent, this);
}

Interface_ActionSignatureCrypto::Interface_ActionSignatureCrypto(QWidget* parent, ActionSignatureCrypto* action)
    : UpdateClassWidget(parent), action(action), filling(false)
{
    setupUi();

    // The slots are connected by now, and setCurrentIndex, setText and setValue emit change
    // signals. The flag makes the slots ignore them, so opening the panel neither changes a
    // setting nor reports one to the host.
    filling = true;
    updateJobWidgets();
    pbCol->setText(action->col);
    cbAddBE->setChecked(action->addBE);
    cbExtensions->setChecked(action->extractExtension);
    cbAuditColumns->setChecked(action->auditColumns);
    cbInventory->setChecked(action->inventoryColumns);
    cbEach->setChecked(action->oneRowPerCertificate);
    leTrustFile->setText(action->trustFile);
    leIntermediatesFile->setText(action->intermediatesFile);
    leAsOf->setText(action->asOf);
    lePrefix->setText(action->prefix);
    sbNCertif->setValue(action->nCertif);
    filling = false;
}

// The widgets are deleted by their Qt parents, and the action is not the panel's to delete.
Interface_ActionSignatureCrypto::~Interface_ActionSignatureCrypto() = default;

void Interface_ActionSignatureCrypto::setupUi()
{
    const PanelFrame frame = buildPanelFrame(this, QStringLiteral("Interface_ActionSignatureCrypto"), 562, 237);
    verticalLayout = frame.verticalLayout;
    scrollArea = frame.scrollArea;
    scrollAreaWidgetContents = frame.scrollAreaWidgetContents;
    gridLayout = frame.gridLayout;

    label = new QLabel(scrollAreaWidgetContents);
    label->setObjectName(QStringLiteral("label"));
    gridLayout->addWidget(label, 0, 0, 1, 1);

    // connectSlotsByName finds a slot through the object name: on_cmbJob_currentIndexChanged
    // belongs to the object called "cmbJob". Renaming one without the other leaves the slot
    // unconnected. The same holds for each widget below that has a slot.
    cmbJob = new QComboBox(scrollAreaWidgetContents);
    cmbJob->setObjectName(QStringLiteral("cmbJob"));
    gridLayout->addWidget(cmbJob, 0, 1, 1, 1);

    label_8 = new QLabel(scrollAreaWidgetContents);
    label_8->setObjectName(QStringLiteral("label_8"));
    gridLayout->addWidget(label_8, 1, 0, 1, 1);

    pbCol = new QPushButton(scrollAreaWidgetContents);
    pbCol->setObjectName(QStringLiteral("pbCol"));
    QSizePolicy colPolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    colPolicy.setHorizontalStretch(1);
    colPolicy.setVerticalStretch(0);
    // setSizePolicy replaces the whole policy, so the button's own height-for-width flag is
    // carried over.
    colPolicy.setHeightForWidth(pbCol->sizePolicy().hasHeightForWidth());
    pbCol->setSizePolicy(colPolicy);
    pbCol->setStyleSheet(QStringLiteral("QPushButton  { background-color: #FFFFFF; }"));
    gridLayout->addWidget(pbCol, 1, 1, 1, 1);

    label_2 = new QLabel(scrollAreaWidgetContents);
    label_2->setObjectName(QStringLiteral("label_2"));
    gridLayout->addWidget(label_2, 2, 0, 1, 1);

    lePrefix = new QLineEdit(scrollAreaWidgetContents);
    lePrefix->setObjectName(QStringLiteral("lePrefix"));
    gridLayout->addWidget(lePrefix, 2, 1, 1, 1);

    lblNCertif = new QLabel(scrollAreaWidgetContents);
    lblNCertif->setObjectName(QStringLiteral("lblNCertif"));
    gridLayout->addWidget(lblNCertif, 3, 0, 1, 1);

    sbNCertif = new QSpinBox(scrollAreaWidgetContents);
    sbNCertif->setObjectName(QStringLiteral("sbNCertif"));
    // setValue clamps to this range. A stored nCertif of 0 is shown as 1, and the action keeps 0
    // until applyPendingEdits or an edit stores what is shown.
    sbNCertif->setMinimum(1);
    sbNCertif->setMaximum(999);
    gridLayout->addWidget(sbNCertif, 3, 1, 1, 1);

    cbAddBE = new QCheckBox(scrollAreaWidgetContents);
    cbAddBE->setObjectName(QStringLiteral("cbAddBE"));
    gridLayout->addWidget(cbAddBE, 4, 0, 1, 2);

    cbExtensions = new QCheckBox(scrollAreaWidgetContents);
    cbExtensions->setObjectName(QStringLiteral("cbExtensions"));
    gridLayout->addWidget(cbExtensions, 5, 0, 1, 2);

    cbAuditColumns = new QCheckBox(scrollAreaWidgetContents);
    cbAuditColumns->setObjectName(QStringLiteral("cbAuditColumns"));
    gridLayout->addWidget(cbAuditColumns, 6, 0, 1, 2);

    // The inventory widgets are children of the group box and lie in its own grid, so hiding the
    // box for the other job hides them all at once.
    gbInventory = new QGroupBox(scrollAreaWidgetContents);
    gbInventory->setObjectName(QStringLiteral("gbInventory"));
    inventoryLayout = new QGridLayout(gbInventory);
    inventoryLayout->setObjectName(QStringLiteral("inventoryLayout"));
    cbInventory = new QCheckBox(gbInventory);
    cbInventory->setObjectName(QStringLiteral("cbInventory"));
    inventoryLayout->addWidget(cbInventory, 0, 0, 1, 2);
    lblTrustFile = new QLabel(gbInventory);
    lblTrustFile->setObjectName(QStringLiteral("lblTrustFile"));
    inventoryLayout->addWidget(lblTrustFile, 1, 0, 1, 1);
    leTrustFile = new QLineEdit(gbInventory);
    leTrustFile->setObjectName(QStringLiteral("leTrustFile"));
    inventoryLayout->addWidget(leTrustFile, 1, 1, 1, 1);
    lblIntermediatesFile = new QLabel(gbInventory);
    lblIntermediatesFile->setObjectName(QStringLiteral("lblIntermediatesFile"));
    inventoryLayout->addWidget(lblIntermediatesFile, 2, 0, 1, 1);
    leIntermediatesFile = new QLineEdit(gbInventory);
    leIntermediatesFile->setObjectName(QStringLiteral("leIntermediatesFile"));
    inventoryLayout->addWidget(leIntermediatesFile, 2, 1, 1, 1);
    lblAsOf = new QLabel(gbInventory);
    lblAsOf->setObjectName(QStringLiteral("lblAsOf"));
    inventoryLayout->addWidget(lblAsOf, 3, 0, 1, 1);
    leAsOf = new QLineEdit(gbInventory);
    leAsOf->setObjectName(QStringLiteral("leAsOf"));
    inventoryLayout->addWidget(leAsOf, 3, 1, 1, 1);
    cbEach = new QCheckBox(gbInventory);
    cbEach->setObjectName(QStringLiteral("cbEach"));
    inventoryLayout->addWidget(cbEach, 4, 0, 1, 2);
    gridLayout->addWidget(gbInventory, 7, 0, 1, 2);

    // The expanding spacer in the last row takes the spare height and keeps the rows above it
    // together at the top.
    gridLayout->addItem(new QSpacerItem(20, 192, QSizePolicy::Minimum, QSizePolicy::Expanding), 8, 0, 1, 1);

    scrollArea->setWidget(scrollAreaWidgetContents);
    verticalLayout->addWidget(scrollArea);

    // The texts come before the connections: filling the empty combo moves its index from -1 to 0,
    // and filling is still false here. With the slot already connected, that would overwrite the
    // action's job with 0.
    retranslateUi();

    QMetaObject::connectSlotsByName(this);
}

// Besides setting texts this clears the column button and the boundary check box and resets the
// combo, so the action's values have to be filled in after it, as the constructor does.
void Interface_ActionSignatureCrypto::retranslateUi()
{
    setWindowTitle(translated("Interface_ActionSignatureCrypto"));
    label->setText(translated("Extract data from:"));
    cmbJob->clear();
    // The position of an item is the job number stored in the action: 0 for certificates, 1 for
    // PKCS7. Reordering the items would change the meaning of stored settings.
    cmbJob->insertItems(0, QStringList() << translated("X509 Certificates") << translated("PKCS7 Signatures"));
    label_8->setText(translated("PEM-encoded input data:"));
    pbCol->setText(QString());
    label_2->setText(translated("Column's Names Prefix:"));
    lblNCertif->setText(translated("Number of certificate to Extract:"));
    cbAddBE->setText(QString());
    cbExtensions->setText(translated("extract X509v3 extensions?"));
    cbAuditColumns->setText(translated("add audit columns (fingerprints, key, signature, self-signed)?"));
    gbInventory->setTitle(translated("Inventory"));
    cbInventory->setText(translated("add inventory columns (trust, expiry, validation level, CT timestamps, alternative names)?"));
    lblTrustFile->setText(translated("Trusted certificates (PEM file):"));
    leTrustFile->setPlaceholderText(translated("the system's"));
    lblIntermediatesFile->setText(translated("Further intermediates (PEM file):"));
    leIntermediatesFile->setPlaceholderText(translated("none"));
    lblAsOf->setText(translated("As of (YYYY-MM-DD[Thh:mm:ssZ]):"));
    leAsOf->setPlaceholderText(translated("the moment the run starts"));
    cbEach->setText(translated("one row per certificate of a cell?"));
}

void Interface_ActionSignatureCrypto::updateJobWidgets()
{
    // This may re-enter on_cmbJob_currentIndexChanged, which returns at once because the index
    // already equals the job.
    cmbJob->setCurrentIndex(action->job);
    if (action->job == 0)
        cbAddBE->setText(QStringLiteral("Add BEGIN/END CERTIFICATION around the certif."));
    else if (action->job == 1)
        cbAddBE->setText(QStringLiteral("Add BEGIN/END PKCS7 around the signature"));
    // The extension, audit and inventory widgets go with job 0, the certificate count with any
    // other job; the column, prefix and boundary widgets stay visible for both.
    cbExtensions->setVisible(action->job == 0);
    cbAuditColumns->setVisible(action->job == 0);
    gbInventory->setVisible(action->job == 0);
    lblNCertif->setVisible(action->job != 0);
    sbNCertif->setVisible(action->job != 0);
}

// Runs the change slots by hand with what the fields show, the three inventory texts included.
// Each slot compares first, so a field already stored causes no second notice to the host. Check
// boxes, job and column are stored by their own slots as soon as they are used.
void Interface_ActionSignatureCrypto::applyPendingEdits()
{
    on_lePrefix_textChanged(lePrefix->text());
    on_sbNCertif_valueChanged(sbNCertif->value());
    on_leTrustFile_textChanged(leTrustFile->text());
    on_leIntermediatesFile_textChanged(leIntermediatesFile->text());
    on_leAsOf_textChanged(leAsOf->text());
}

void Interface_ActionSignatureCrypto::on_cmbJob_currentIndexChanged(int i)
{
    if (filling || i == action->job)
        return;
    // The job must be stored before updateJobWidgets, which reads it from the action to choose
    // texts and visibilities.
    action->job = i;
    updateJobWidgets();
    // The host hears of a new job as of every other stored setting.
    propertiesChanged();
}

void Interface_ActionSignatureCrypto::on_pbCol_clicked()
{
    bool ok = false;
    const QString name =
        MainUI::selectColumn(MainUI::window(), MainUI::editedGraph(), action->col, 0, action, &ok, nullptr);
    // Unless ok comes back true the column stays as it was, and choosing the same column again is
    // not reported as a change.
    if (!ok || name == action->col)
        return;
    action->col = name;
    pbCol->setText(name);
    propertiesChanged();
}

// The clicked signal comes from the user and not from setChecked, so this slot and the other check
// box slots need no test of filling.
void Interface_ActionSignatureCrypto::on_cbAddBE_clicked(bool b)
{
    action->addBE = b;
    propertiesChanged();
}

void Interface_ActionSignatureCrypto::on_cbExtensions_clicked(bool b)
{
    action->extractExtension = b;
    propertiesChanged();
}

void Interface_ActionSignatureCrypto::on_cbAuditColumns_clicked(bool b)
{
    action->auditColumns = b;
    propertiesChanged();
}

void Interface_ActionSignatureCrypto::on_lePrefix_textChanged(QString s)
{
    // Equal text is ignored, which lets applyPendingEdits call this at any time.
    if (filling || s == action->prefix)
        return;
    action->prefix = s;
    propertiesChanged();
}

void Interface_ActionSignatureCrypto::on_sbNCertif_valueChanged(int i)
{
    if (filling || i == action->nCertif)
        return;
    action->nCertif = i;
    propertiesChanged();
}

void Interface_ActionSignatureCrypto::on_cbInventory_clicked(bool b)
{
    action->inventoryColumns = b;
    propertiesChanged();
}

void Interface_ActionSignatureCrypto::on_cbEach_clicked(bool b)
{
    action->oneRowPerCertificate = b;
    propertiesChanged();
}

// setting points at one of the action's own strings. A null setting compares equal to an empty
// field, so it stays null until something is typed.
void Interface_ActionSignatureCrypto::storeText(QString* setting, const QString& text)
{
    if (filling || text == *setting)
        return;
    *setting = text;
    propertiesChanged();
}

void Interface_ActionSignatureCrypto::on_leTrustFile_textChanged(QString s)
{
    storeText(&action->trustFile, s);
}

void Interface_ActionSignatureCrypto::on_leIntermediatesFile_textChanged(QString s)
{
    storeText(&action->intermediatesFile, s);
}

// Each keystroke is stored unchecked, half-typed dates too; the form is tested when
// InventoryRun::start parses it.
void Interface_ActionSignatureCrypto::on_leAsOf_textChanged(QString s)
{
    storeText(&action->asOf, s);
}
