// A submission package as the data the return checks read.
import type { IntakeData } from '../rules/return_checks';
import { readIntake } from '../rules/return_checks';
import type { SubmissionPackage } from './package';

/**
 * The package's company, assignment, workers, machines, site records and
 * answers; machines and answers are empty when the package has none.
 */
export function packageToIntake(pkg: SubmissionPackage | null | undefined): IntakeData {
  const p = (pkg ?? {}) as Partial<SubmissionPackage>;
  return readIntake({
    company: p.company,
    assignment: p.assignment,
    workers: p.workers,
    machines: p.machines ?? [],
    siteRecords: p.site_records,
    answers: p.response?.answers ?? {},
  });
}
