// Stored form of CDataValue and CDataField: 4 little-endian bytes each.
#include "scenario/DataField.h"

#include "platform/DataFile.h"

bool CDataValue::Load(CDataFile& file) {
    return file.Read(&bits, 4);
}

bool CDataValue::Save(CDataFile& file) const {
    return file.Write(&bits, 4);
}

bool CDataField::Load(CDataFile& file) {
    return file.Read(&value, 4);
}

bool CDataField::Save(CDataFile& file) const {
    return file.Write(&value, 4);
}
