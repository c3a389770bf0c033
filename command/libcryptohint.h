#pragma once

#include <QString>

// What to add after the action's message that it cannot load libcrypto: the
// system loader's own reason for the library the action looks for first
// (VOSTREL_LIBCRYPTO when set, else libcrypto.so.3), and how to name another.
QString libcryptoLoadHint();
