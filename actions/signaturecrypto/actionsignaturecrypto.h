#pragma once

#include "host/actionitem.h"
#include "host/rowbuffer.h"

#include <QString>
#include <memory>

class InventoryRun;

// Adds certificate (X509) or signature (PKCS7) columns read from a column of PEM text.
class ActionSignatureCrypto : public ActionItem
{
public:
    ActionSignatureCrypto(XMLNode node, GlobalParameters* parameters);
    ~ActionSignatureCrypto() override;

    const char* getTypeName() override;
    UpdateClassWidget* createPropertiesWidget(QWidget* parent) override;
    QPixmap* getIcon(double size) override;
    QString getDescription() override;
    void showHelp() override;
    QStringList getCategories() override;
    QStringList getKeywords() override;
    void saveSettings(SettingsStream& stream, QString text) override;
    bool checkBeforeRun() override;
    bool freeRunMemory() override;
    void startRun() override;
    ActionItem* createFromXML(XMLNode node, GlobalParameters* parameters) override;

    // Row steps: the first declares the columns and installs the step of the mode.
    static bool firstRowStep(ActionItem* action);
    static bool x509RowStep(ActionItem* action);
    static bool pkcs7RowStep(ActionItem* action);

    // Settings.
    QString col;
    QString prefix;
    qint32 job;
    qint32 nCertif;
    bool addBE;
    bool extractExtension;
    bool auditColumns; // X509 mode only: also add the six audit columns
    // X509 mode only: the inventory columns (trust, expiry, validation level,
    // CT timestamps, alternative names), measured as of asOf.
    bool inventoryColumns;
    QString trustFile;         // PEM bundle of trusted certificates; empty: the system's
    QString intermediatesFile; // PEM bundle of further untrusted intermediates; empty: none
    QString asOf;              // YYYY-MM-DD[Thh:mm:ssZ]; empty: the moment the run starts
    // X509 mode only: one row per certificate of a cell, with its index, its
    // role in the chain and its issuer's index.
    bool oneRowPerCertificate;

    // Run state.
    RowBuffer rowBuffer;
    qint32 pemColumnIndex = -1;
    qint32 certificateCount = 0;
    // The layout that the first row fixed: extension columns (X509) and
    // certificate columns (PKCS7), kept if the settings change during the run.
    bool runExtensions = false;
    bool runAudit = false;      // audit columns declared
    bool runAuditCells = false; // and libcrypto can fill them
    qint32 runCertificateColumns = 0;
    qint64 runStart = 0; // seconds since 1970, UTC
    std::unique_ptr<InventoryRun> inventory; // with the inventory or one row per certificate
};
