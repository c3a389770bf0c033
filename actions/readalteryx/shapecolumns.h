#pragma once

#include "yxdb/shapegeojson.h"

#include <QString>
#include <QVector>

// What a run keeps for its SpatialObj columns read as GeoJSON: one converter, whose
// scratch serves every value, and per column the values that were not valid shapes.
struct ShapeColumns
{
    struct Unreadable
    {
        qint64 count = 0;
        qint64 firstLine = 0; // recordsRead at the first one
    };

    ShapeGeoJson converter;
    QVector<QString> names;         // of every column, for the report
    QVector<Unreadable> unreadable; // per column of the file
};
