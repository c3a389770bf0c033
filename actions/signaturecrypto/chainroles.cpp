/*
 * Works out who issued whom inside one cell and turns that into roles. The index list from
 * issuerIndexes feeds both chainStart, which picks where a chain begins, and roles, which combines
 * it with the chain built from that start. The indexes refer to positions in one certificate list,
 * so its order must stay the same across the three calls.
 */
#include "chainroles.h"

#include "libcrypto.h"

const char* ChainRoles::roleName(Role role)
{
    switch (role)
    {
    case Role::Leaf:
        return "leaf";
    case Role::Intermediate:
        return "intermediate";
    case Role::Root:
        return "root";
    case Role::Unrelated:
        break;
    }
    return "unrelated";
}

std::vector<int> ChainRoles::issuerIndexes(const std::vector<X509*>& certificates)
{
    const int count = int(certificates.size());
    std::vector<int> issuers(certificates.size(), -1);
    for (int i = 0; i < count; ++i)
    {
        // Others are tried before the certificate itself, so two copies of one root give {1, 0}
        // and neither counts as self-issued.
        for (int j = 0; j < count && issuers[size_t(i)] < 0; ++j)
            if (j != i && libCrypto.X509_check_issued(certificates[size_t(j)], certificates[size_t(i)]) == X509_V_OK)
                issuers[size_t(i)] = j;
        if (issuers[size_t(i)] < 0 &&
            libCrypto.X509_check_issued(certificates[size_t(i)], certificates[size_t(i)]) == X509_V_OK)
            issuers[size_t(i)] = i;
    }
    return issuers;
}

size_t ChainRoles::chainStart(const std::vector<int>& issuers)
{
    // Issuing oneself does not count: {1, 2, 2} marks 1 and 2, so the chain starts at 0.
    std::vector<bool> issuesAnother(issuers.size(), false);
    for (size_t i = 0; i < issuers.size(); ++i)
        if (issuers[i] >= 0 && size_t(issuers[i]) != i)
            issuesAnother[size_t(issuers[i])] = true;
    for (size_t i = 0; i < issuers.size(); ++i)
        if (!issuesAnother[i])
            return i;
    return 0;
}

std::vector<ChainRoles::Role> ChainRoles::roles(const std::vector<int>& issuers, const std::vector<int>& chain)
{
    std::vector<Role> result(issuers.size(), Role::Unrelated);
    const size_t length = chain.size();
    for (size_t position = 0; position < length; ++position)
    {
        const int index = chain[position];
        // A skipped link still uses up its position, and a repeated certificate keeps its first
        // role.
        if (index < 0 || size_t(index) >= issuers.size() || result[size_t(index)] != Role::Unrelated)
            continue;
        const bool selfIssued = issuers[size_t(index)] == index;
        if (position + 1 == length && selfIssued)
            result[size_t(index)] = Role::Root;
        else
            result[size_t(index)] = position == 0 ? Role::Leaf : Role::Intermediate;
    }
    return result;
}
