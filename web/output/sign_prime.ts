// The prime contractor the information boards print: the project's first
// company assigned as 元請, with its details as of assignment.
import { getProjectCompanies } from '../data/db_projects';
import type { PrimeContact } from './sign_templates';

export async function primeContactRow(projectId: number): Promise<PrimeContact | null> {
  const companies = await getProjectCompanies(projectId);
  const primes = companies.filter((c) => String(c.role ?? '').trim() === '元請').sort((a, b) => Number(a.id) - Number(b.id));
  if (primes.length === 0) return null;
  const p = primes[0] as unknown as Record<string, unknown>;
  const text = (v: unknown) => (typeof v === 'string' ? v : v === null || v === undefined ? '' : String(v));
  return { company_name: text(p.company_name), address: text(p.address), phone: text(p.phone) };
}
