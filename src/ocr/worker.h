#pragma once
// The "--ocr" and "--fast" mode: one image on standard input, its words on standard output.

// Recognises the image read from standard input and answers the process's exit status:
// 0 when recognition ran (also with no text), 1 on failure. `fast` picks the quicker, less
// careful recognition.
int runRecognitionWorker(bool fast);
