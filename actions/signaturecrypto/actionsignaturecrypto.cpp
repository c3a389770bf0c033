/*
 * Loads the action's settings from an XML node, writes them back as attributes, and supplies the
 * name, icon, description, keywords and help page that present the action. The constructor and
 * saveSettings are two halves of one format: except for col, a setting at its default is left out
 * on saving and filled in again on loading. Attribute names and defaults must therefore change in
 * both places together, or stored settings come back with another meaning.
 */
#include "actionsignaturecrypto.h"

#include "actions/shared/actionshared.h"
#include "host/helpandicons.h"
#include "inventoryrun.h"

#include <QPixmap>

// The last argument of xmltoi and xmltob is the value for an absent attribute. addBE and
// extractExtension start switched on and nCertif at 1; job is 0 and the other switches are off, so
// a node without attributes gives a plain run.
ActionSignatureCrypto::ActionSignatureCrypto(XMLNode node, GlobalParameters* parameters)
    : ActionItem(node, parameters), rowBuffer(5000)
{
    outputPinCount = 1;
    viewMode = 0;
    col = xmltoa(node.getAttribute(QStringLiteral("col"), nullptr));
    job = xmltoi(node.getAttribute(QStringLiteral("job"), nullptr), 0);
    nCertif = xmltoi(node.getAttribute(QStringLiteral("nCertif"), nullptr), 1);
    addBE = xmltob(node.getAttribute(QStringLiteral("addBE"), nullptr), 1) != 0;
    extractExtension = xmltob(node.getAttribute(QStringLiteral("extractExtension"), nullptr), 1) != 0;
    prefix = xmltoa(node.getAttribute(QStringLiteral("prefix"), nullptr));
    auditColumns = xmltob(node.getAttribute(QStringLiteral("auditColumns"), nullptr), 0) != 0;
    inventoryColumns = xmltob(node.getAttribute(QStringLiteral("inventoryColumns"), nullptr), 0) != 0;
    trustFile = xmltoa(node.getAttribute(QStringLiteral("trustFile"), nullptr));
    intermediatesFile = xmltoa(node.getAttribute(QStringLiteral("intermediatesFile"), nullptr));
    asOf = xmltoa(node.getAttribute(QStringLiteral("asOf"), nullptr));
    oneRowPerCertificate = xmltob(node.getAttribute(QStringLiteral("oneRowPerCertificate"), nullptr), 0) != 0;
}

// Defined here, where inventoryrun.h is included: the header only forward-declares InventoryRun,
// and unique_ptr needs the complete type to delete it.
ActionSignatureCrypto::~ActionSignatureCrypto() = default;

const char* ActionSignatureCrypto::getTypeName()
{
    return "SignatureCrypto";
}

QPixmap* ActionSignatureCrypto::getIcon(double size)
{
    // Both statics outlive the call and are shared by all instances, so renderSVG gets the same
    // pixmap and handle each time.
    static QPixmap pixmap;
    static void* handle = nullptr;
    return renderSVG(size, QStringLiteral(":/Vostrel/crypto.svg"), &pixmap, &handle);
}

QString ActionSignatureCrypto::getDescription()
{
    return QStringLiteral("Extract data from Cryptographic Signatures");
}

void ActionSignatureCrypto::showHelp()
{
    openHelp(QStringLiteral("5_2_32_extract_data_from_crypto"), QString());
}

QStringList ActionSignatureCrypto::getCategories()
{
    return ActionShared::categories();
}

QStringList ActionSignatureCrypto::getKeywords()
{
    static const QStringList keywords{QStringLiteral("in"),        QStringLiteral("extract"),   QStringLiteral("x509"),
                                      QStringLiteral("pem"),       QStringLiteral("pkcs7"),     QStringLiteral("input"),
                                      QStringLiteral("crypto"),    QStringLiteral("signature"), QStringLiteral("certificate")};
    return keywords;
}

void ActionSignatureCrypto::saveSettings(SettingsStream& stream, QString text)
{
    const ToXMLStringTool& tool = ActionShared::xmlTool();
    saveAI(stream, text, 2.56);
    // Written even when empty, unlike the other text settings.
    stream << QStringLiteral(" col='") << tool.toXML(col) << QStringLiteral("'");
    // Any job other than 0 is stored as 1, so a value such as 2 would come back as 1.
    if (job != 0)
        stream << QStringLiteral(" job='1'");
    if (nCertif != 1)
        stream << QStringLiteral(" nCertif='") << QString::number(nCertif) << QStringLiteral("'");
    if (!addBE)
        stream << QStringLiteral(" addBE='0'");
    if (!extractExtension)
        stream << QStringLiteral(" extractExtension='0'");
    if (!prefix.isEmpty())
        stream << QStringLiteral(" prefix='") << tool.toXML(prefix) << QStringLiteral("'");
    if (auditColumns)
        stream << QStringLiteral(" auditColumns='1'");
    if (inventoryColumns)
        stream << QStringLiteral(" inventoryColumns='1'");
    if (!trustFile.isEmpty())
        stream << QStringLiteral(" trustFile='") << tool.toXML(trustFile) << QStringLiteral("'");
    if (!intermediatesFile.isEmpty())
        stream << QStringLiteral(" intermediatesFile='") << tool.toXML(intermediatesFile) << QStringLiteral("'");
    if (!asOf.isEmpty())
        stream << QStringLiteral(" asOf='") << tool.toXML(asOf) << QStringLiteral("'");
    if (oneRowPerCertificate)
        stream << QStringLiteral(" oneRowPerCertificate='1'");
    // Closes the element to which the lines above add attributes, so a new attribute has to be
    // written before this point.
    stream << QStringLiteral("/>\n");
}

ActionItem* ActionSignatureCrypto::createFromXML(XMLNode node, GlobalParameters* parameters)
{
    // With nothrow, a failed allocation of the object gives null instead of an exception. The new
    // action takes nothing from the one it is called on.
    return new (std::nothrow) ActionSignatureCrypto(node, parameters);
}
