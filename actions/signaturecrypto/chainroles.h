#pragma once

#include <cstddef>
#include <vector>

#include <openssl/types.h>

// Where each certificate of one cell stands: its issuer among the cell's
// certificates and its role in the chain that libcrypto builds from the cell.
namespace ChainRoles
{
enum class Role
{
    Leaf,
    Intermediate,
    Root,
    Unrelated
};
const char* roleName(Role role); // "leaf", "intermediate", "root", "unrelated"

// For each certificate, the index of the first other certificate of the list
// that issued it (X509_check_issued: names and key identifiers), else its own
// index when it issued itself, else -1.
std::vector<int> issuerIndexes(const std::vector<X509*>& certificates);

// The certificate the cell's chain starts from: the first that issued no other
// certificate of the list (0 when each issued one).
std::size_t chainStart(const std::vector<int>& issuers);

// The roles by position in the chain built from the start (chain: the index
// of each link among the certificates, -1 for one from elsewhere): the first
// link is the leaf, a last link that issued itself the root, any other link an
// intermediate; a chain of one self-issued certificate is a root. A
// certificate outside the chain is unrelated.
std::vector<Role> roles(const std::vector<int>& issuers, const std::vector<int>& chain);
} // namespace ChainRoles
