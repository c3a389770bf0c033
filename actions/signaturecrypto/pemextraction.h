#pragma once

#include <openssl/types.h>

class ActionSignatureCrypto;
class OneRow;

// What feeding one input row left behind.
struct FedPem
{
    const char** addedCells = nullptr; // the output cells after the copied input cells
    bool hasText = false;              // false: the PEM cell was missing or empty
    bool written = false;              // the text went into the BIO
    bool endsWithNewline = false;      // the cell text's last character is a newline
};

// Copies the input row's cells into the first cells of the output row, resets
// the action's arena and writes the PEM cell's text into bio, each UTF-16 unit
// cut to its low byte. Without text (or when the bytes cannot be allocated)
// nothing is written. The row is not handed on here: its added cells are
// written first.
FedPem copyRowAndFeedPem(ActionSignatureCrypto* action, const OneRow* inputRow, BIO* bio);

// Copies the input row's cells into the first cells of the output row and
// resets the action's arena; returns the output cells after the copied ones.
const char** copyInputCells(ActionSignatureCrypto* action, const OneRow* inputRow);

// The boundary lines of RFC 7468 for one label, each with its newline.
struct PemBoundaries
{
    const char* begin;
    const char* end;
};
extern const PemBoundaries certificateBoundaries; // CERTIFICATE
extern const PemBoundaries pkcs7Boundaries;       // PKCS7

// A new memory BIO holding the PEM cell's text, between boundary lines with
// boundaries when addBE is set; null when the cell holds no text (fed->hasText
// false) or the text could not be fed.
BIO* feedPemCell(ActionSignatureCrypto* action, const OneRow* inputRow, const PemBoundaries& boundaries, FedPem* fed);

// The added cells of one row in either mode, written before the row is handed on.
void extractX509Row(ActionSignatureCrypto* action, const OneRow* inputRow);
void extractPkcs7Row(ActionSignatureCrypto* action, const OneRow* inputRow);
// With one row per certificate: the row of the current cell's next certificate,
// from the same input row; false when the cell has none left.
bool extractNextCertificateRow(ActionSignatureCrypto* action);
