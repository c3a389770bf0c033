#include "recordimages.h"

qint64 imageRecords(const ImagePlan& plan, const char* records, qint64 count, char* images)
{
    const ImagedField* const first = plan.fields.data();
    const ImagedField* const end = first + plan.fields.size();
    for (qint64 i = 0; i < count; ++i)
    {
        for (const ImagedField* f = first; f != end; ++f)
        {
            quint64 bits;
            qint64 refused;
            if (FixedNumbers::slotBits(f->kind, records + f->offset, &bits, &refused) != FixedNumbers::Refusal::None)
                return i;
            std::memcpy(images + f->slot, &bits, 8);
        }
        records += plan.recordSize;
        images += plan.imageSize;
    }
    return count;
}
