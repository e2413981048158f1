// Test-only: lets a journey hold back the answers the submission page reads
// for one company, to see that a slow answer for an earlier choice never
// lands in the fields of the company chosen since. Installed only on pages
// served by the test host; elsewhere nothing is ever held.

const held = new Map<number, { promise: Promise<void>; release: () => void }>();

declare global {
  interface Window {
    __calverondSubmissionTest?: { hold(companyId: number): void; release(companyId: number): void };
  }
}

export function installSubmissionTestHooks(): void {
  window.__calverondSubmissionTest = {
    hold(companyId) {
      let release = () => {};
      const promise = new Promise<void>((resolve) => {
        release = resolve;
      });
      held.set(companyId, { promise, release });
    },
    release(companyId) {
      held.get(companyId)?.release();
      held.delete(companyId);
    },
  };
}

/** Resolves at once unless a test holds this company's answers. */
export function heldAnswers(companyId: number): Promise<void> {
  return held.get(companyId)?.promise ?? Promise.resolve();
}
