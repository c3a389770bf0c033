/* No code of its own: the library is libcrypto's static archive, linked whole,
   with some of its entry points hidden by the version script made for it. */
typedef int trimmedLibcryptoHasNoCode;
