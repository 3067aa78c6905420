// The stored side of the objects that the world's keyed registries refer to.
#pragma once

class CDataFile;

// Characters, item boxes, groups and parties: what a registry node refers to and what it asks
// to load or save itself. Deleting through this base deletes the whole object.
class CSerializable {
public:
    virtual ~CSerializable() = default;
    virtual bool Load(CDataFile& file) = 0;
    virtual bool Save(CDataFile& file) = 0;
};
