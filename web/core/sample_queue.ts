// The order in which background pictures are made. The preview of what the
// clerk is editing goes first: while one waits, no sample picture starts.
// Sample pictures wait in their own list, drawn one at a time in the order
// they stand on the page, and one that left the view before its turn is
// dropped instead of being made for nobody. Each picture still runs through
// the background queue, so none overlaps an exclusive operation.
import { runWhenIdle } from './exclusive';

/** Where a waiting sample stands: a lower place is drawn first. */
export type PlaceOf = () => number;

interface Waiting {
  place: PlaceOf;
  start: () => void;
}

const waiting = new Set<Waiting>();
let sampleRunning = false;
let previewsWaiting = 0;

function next(): void {
  if (sampleRunning || previewsWaiting > 0 || waiting.size === 0) return;
  let first: Waiting | null = null;
  let firstPlace = Infinity;
  // Places are read now, not when queued: the clerk may have scrolled meanwhile.
  for (const w of waiting) {
    const place = w.place();
    if (first === null || place < firstPlace) {
      first = w;
      firstPlace = place;
    }
  }
  if (first === null) return;
  waiting.delete(first);
  sampleRunning = true;
  first.start();
}

/** A queued sample: its result, and `cancel` to take it out before it starts. */
export interface QueuedSample<T> {
  result: Promise<T>;
  /** Takes the sample out of the list if it has not started; the result then never settles. */
  cancel: () => void;
}

/** Queues the making of a sample picture at `place` (read again each time one is chosen). */
export function queueSample<T>(place: PlaceOf, make: () => Promise<T>): QueuedSample<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const result = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  const entry: Waiting = {
    place,
    start: () => {
      runWhenIdle(make)
        .then(resolve, reject)
        .finally(() => {
          sampleRunning = false;
          next();
        });
    },
  };
  waiting.add(entry);
  queueMicrotask(next);
  return { result, cancel: () => void waiting.delete(entry) };
}

/** Makes the preview the clerk is looking at: ahead of every sample not yet started. */
export async function runPreview<T>(make: () => Promise<T>): Promise<T> {
  previewsWaiting += 1;
  try {
    return await runWhenIdle(make);
  } finally {
    previewsWaiting -= 1;
    next();
  }
}

/** How many samples wait (tests). */
export function waitingSamples(): number {
  return waiting.size;
}
