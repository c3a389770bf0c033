#pragma once

#include "chainroles.h"
#include "verification.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include <openssl/types.h>

class ActionSignatureCrypto;
class OneRow;
class RowBuffer;

// One run's inventory of certificates: the trust store and further
// intermediates that verification uses, the moment it measures against, and,
// with one row per certificate, the cell whose certificates are being handed
// out. Made at the first row, on the host's run thread; it lives until the
// next run starts.
class InventoryRun
{
public:
    static constexpr int inventoryCount = 10;
    static constexpr int eachCount = 3;
    static const char* const inventoryNames[inventoryCount];
    static const char* const eachNames[eachCount];

    InventoryRun(bool inventoryColumns, bool oneRowPerCertificate);
    ~InventoryRun();
    InventoryRun(const InventoryRun&) = delete;
    InventoryRun& operator=(const InventoryRun&) = delete;

    // Reads the action's trust file, intermediates and moment. False, with
    // *error, when one cannot be used; *log receives what the run's log says
    // (the moment, columns that libcrypto cannot fill).
    bool start(const ActionSignatureCrypto& action, QString* error, QStringList* log);

    const bool columns; // the ten inventory columns
    const bool each;    // one row per certificate, with the three columns of its place

    // The certificates of a new cell (taken over; the previous cell's freed),
    // with the places of one row per certificate.
    void takeCell(const OneRow* input, std::vector<X509*> certificates);
    const OneRow* input = nullptr;
    std::vector<X509*> certificates;
    size_t next = 0; // the certificate of the next row

    // The ten inventory cells of certificates[index], verified with the others.
    void inventoryToCells(RowBuffer* arena, size_t index, const char** cells) const;
    // Cert_Index, Chain_Role and Issuer_Index of certificates[index].
    void placeToCells(RowBuffer* arena, size_t index, const char** cells) const;

private:
    // A column group, and the cell that says what libcrypto lacks for it (empty: nothing).
    enum Group
    {
        Verify,
        Days,
        Level,
        Sct,
        Names,
        Issuers,
        Roles,
        groupCount
    };
    bool lacks(Group group) const { return !lackingCells[group].isEmpty(); }
    const char* lackingCell(Group group) const { return lackingCells[group].constData(); }

    TrustStore store;
    std::vector<X509*> intermediates;
    qint64 moment = 0;
    QByteArray lackingCells[groupCount];
    std::vector<int> issuers;
    std::vector<ChainRoles::Role> roles;
};
