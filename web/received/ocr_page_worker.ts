// The OCR page worker: a module worker that reads one page at a time and asks
// the interface thread for each recognition (the page logic is in ocrPage).
import { servePageWorker } from './ocr_page';

servePageWorker(self);
