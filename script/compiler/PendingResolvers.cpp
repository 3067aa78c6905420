// Null answers for the resolvers whose operator families are not built yet.
#include "script/compiler/Resolvers.h"

// Until its family exists a node of that family optimises to null without a message. A
// family that defines its resolver deletes the line here.

