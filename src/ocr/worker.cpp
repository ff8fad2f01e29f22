// Text recognition is not built yet: the worker writes nothing and reports failure, which the
// indexing treats as "no text".
#include "ocr/worker.h"

int runRecognitionWorker(bool /*fast*/) {
    return 1;
}
