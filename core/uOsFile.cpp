#include "uOsFile.h"

namespace OsFile {

TCalls Calls = {&OpenRead, &Create, &ReadAt, &WriteAt, &Size, &Close};

} // namespace OsFile
