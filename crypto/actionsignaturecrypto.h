/*
 * Declares an action whose settings are public fields beside the state of a run; the host drives
 * it through the virtual functions it overrides from ActionItem.
 */
#pragma once

#include "actionitem.h"
#include "rowbuffer.h"

#include <QString>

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
    ActionItem* createFromXML(XMLNode node, GlobalParameters* parameters) override;

    // Settings.
    QString col;
    QString prefix;
    // 0 reads X509 certificates, any other value PKCS7 signatures. The numbers and flags have no
    // initial values here, so the constructor must set them.
    qint32 job;
    qint32 nCertif;
    bool addBE;
    bool extractExtension;

    // Run state.
    RowBuffer rowBuffer;
    // -1 is no valid column index.
    qint32 pemColumnIndex = -1;
    qint32 certificateCount = 0;
};
