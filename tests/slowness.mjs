// One factor for every time limit in the test suite. A limit in a test only
// catches a hang; how long real work takes depends on the machine (its cores,
// and whatever else runs on it), so each limit is a generous base for a quiet
// 8-core machine multiplied by this factor.
//
// CALVEROND_TEST_SLOWNESS sets it (`make test` measures it once and passes it
// to every stage); otherwise it is measured here from the cores this process
// may use and the load average, and is at least 1. Each limit is also scaled
// by the load at the moment it is set, whichever is more: the suites running
// side by side, or anything else on the machine, can make it far busier than
// it was when the run began.
import { availableParallelism, loadavg } from 'node:os';

function measure() {
  const cores = Math.max(1, availableParallelism());
  const fewerCores = Math.max(1, 8 / cores);
  const busy = Math.max(1, loadavg()[0] / cores);
  return Math.min(16, Math.ceil(fewerCores * busy));
}

function fromEnvironment() {
  const text = process.env.CALVEROND_TEST_SLOWNESS;
  if (text === undefined || text === '') return undefined;
  const value = Number(text);
  if (!Number.isFinite(value) || value < 1) throw new Error(`CALVEROND_TEST_SLOWNESS must be a number of at least 1, not "${text}"`);
  return value;
}

export const SLOWNESS = fromEnvironment() ?? measure();

/** `ms` (a limit on a quiet 8-core machine) scaled for this machine as it is now. */
export function scaled(ms) {
  return Math.round(ms * Math.max(SLOWNESS, measure()));
}

/**
 * The test host's own limits, made hang guards. A recognition's limit is the
 * application's 120 s; a connection that stalls mid-request or mid-response is
 * dropped after 60 s. A test process busy with synchronous work (a document
 * built in the same thread, a LibreOffice conversion waited for) on a loaded
 * machine can leave an upload half sent or a response unread that long, and
 * its next `await` then meets "fetch failed" instead of a slow answer.
 */
export function testHostLimitArgs() {
  return ['--ocr-deadline-ms', String(scaled(1_200_000)), '--read-timeout-ms', String(scaled(600_000))];
}

// `node tests/slowness.mjs` prints the factor (used by the Makefile).
if (import.meta.url === `file://${process.argv[1]}`) console.log(String(SLOWNESS));
