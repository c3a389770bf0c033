#include "interface_actionsignaturecrypto.h"

#include "actionsignaturecrypto.h"
#include "actions/shared/panelframe.h"
#include "host/mainui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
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
QString translated(const char* text)
{
    return QCoreApplication::translate("Interface_ActionSignatureCrypto", text, nullptr);
}
} // namespace

UpdateClassWidget* ActionSignatureCrypto::createPropertiesWidget(QWidget* parent)
{
    return new (std::nothrow) Interface_ActionSignatureCrypto(parent, this);
}

Interface_ActionSignatureCrypto::Interface_ActionSignatureCrypto(QWidget* parent, ActionSignatureCrypto* action)
    : UpdateClassWidget(parent), action(action), filling(false)
{
    setupUi();

    filling = true;
    updateJobWidgets();
    pbCol->setText(action->col);
    cbAddBE->setChecked(action->addBE);
    cbExtensions->setChecked(action->extractExtension);
    cbAuditColumns->setChecked(action->auditColumns);
    lePrefix->setText(action->prefix);
    sbNCertif->setValue(action->nCertif);
    filling = false;
}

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

    gridLayout->addItem(new QSpacerItem(20, 192, QSizePolicy::Minimum, QSizePolicy::Expanding), 7, 0, 1, 1);

    scrollArea->setWidget(scrollAreaWidgetContents);
    verticalLayout->addWidget(scrollArea);

    retranslateUi();

    QMetaObject::connectSlotsByName(this);
}

void Interface_ActionSignatureCrypto::retranslateUi()
{
    setWindowTitle(translated("Interface_ActionSignatureCrypto"));
    label->setText(translated("Extract data from:"));
    cmbJob->clear();
    cmbJob->insertItems(0, QStringList() << translated("X509 Certificates") << translated("PKCS7 Signatures"));
    label_8->setText(translated("PEM-encoded input data:"));
    pbCol->setText(QString());
    label_2->setText(translated("Column's Names Prefix:"));
    lblNCertif->setText(translated("Number of certificate to Extract:"));
    cbAddBE->setText(QString());
    cbExtensions->setText(translated("extract X509v3 extensions?"));
    cbAuditColumns->setText(translated("add audit columns (fingerprints, key, signature, self-signed)?"));
}

void Interface_ActionSignatureCrypto::updateJobWidgets()
{
    cmbJob->setCurrentIndex(action->job);
    if (action->job == 0)
        cbAddBE->setText(QStringLiteral("Add BEGIN/END CERTIFICATION around the certif."));
    else if (action->job == 1)
        cbAddBE->setText(QStringLiteral("Add BEGIN/END PKCS7 around the signature"));
    cbExtensions->setVisible(action->job == 0);
    cbAuditColumns->setVisible(action->job == 0);
    lblNCertif->setVisible(action->job != 0);
    sbNCertif->setVisible(action->job != 0);
}

void Interface_ActionSignatureCrypto::applyPendingEdits()
{
    on_lePrefix_textChanged(lePrefix->text());
    on_sbNCertif_valueChanged(sbNCertif->value());
}

void Interface_ActionSignatureCrypto::on_cmbJob_currentIndexChanged(int i)
{
    if (filling || i == action->job)
        return;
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
    if (!ok || name == action->col)
        return;
    action->col = name;
    pbCol->setText(name);
    propertiesChanged();
}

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
