// Where a request asks for workers' health-check dates.

export interface RequestedDocRef {
  key: string;
  requested: boolean;
}

/**
 * The requirement key under which the health-check date is asked for:
 * `health_check` when the list holds it requested; nothing when it holds it
 * unrequested; for older lists without that key, `worker_roster` when that is
 * requested, else nothing.
 */
export function healthCheckDocKey(docs: readonly RequestedDocRef[] | null | undefined): 'health_check' | 'worker_roster' | null {
  const list = Array.isArray(docs) ? docs : [];
  const health = list.find((d) => d && d.key === 'health_check');
  if (health) return health.requested === true ? 'health_check' : null;
  const roster = list.find((d) => d && d.key === 'worker_roster');
  return roster && roster.requested === true ? 'worker_roster' : null;
}
