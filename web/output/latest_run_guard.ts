// Drops the results of superseded work: previews regenerate on every change,
// and only the newest run may show what it made.

export class LatestRunGuard {
  private version = 0;

  /** Makes every run started so far stale. */
  invalidate(): void {
    this.version += 1;
  }

  /** Runs the task; its outcome is delivered only when no newer run or invalidation came meanwhile. */
  async run<T>(task: () => Promise<T>, onSuccess: (value: T) => void, onFailure: (error: unknown) => void): Promise<void> {
    this.version += 1;
    const mine = this.version;
    let value: T;
    try {
      value = await task();
    } catch (e) {
      if (mine === this.version) onFailure(e);
      return;
    }
    if (mine === this.version) onSuccess(value);
  }
}
