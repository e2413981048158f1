// The bringing company of a machine or site record: the project's companies,
// and a stored company that has since left the project, kept as its own choice
// so that saving the record does not clear it unasked.
import type { ProjectCompanyRecord } from '../../data/records';
import { SelectBox } from '../ui/SelectBox';

const INPUT = 'w-full rounded-md border border-gray-300 px-3 py-2 text-sm focus:border-blue-500 focus:outline-none focus:ring-2 focus:ring-blue-200';

export function CompanyChoice({
  id,
  label,
  emptyLabel,
  hint,
  value,
  storedName,
  companies,
  onChange,
}: {
  id: string;
  label: string;
  emptyLabel: string;
  hint: string;
  value: string;
  /** The stored company's name, used when it is not on the project any more. */
  storedName: string | null;
  companies: readonly ProjectCompanyRecord[];
  onChange: (value: string) => void;
}) {
  const onProject = companies.some((c) => String(c.company_id) === value);
  return (
    <div>
      <label htmlFor={id} className="mb-1 block text-sm font-medium text-gray-700">
        {label}
      </label>
      <SelectBox id={id} className={INPUT} value={value} onChange={(e) => onChange(e.target.value)}>
        <option value="">{emptyLabel}</option>
        {companies.map((c) => (
          <option key={c.company_id} value={String(c.company_id)}>
            {c.role ? `${c.role}｜${c.company_name}` : c.company_name}
          </option>
        ))}
        {value !== '' && !onProject && <option value={value}>{`${storedName || `会社ID ${value}`}（この工事に入っていない会社）`}</option>}
      </SelectBox>
      <p className="mt-1 text-xs text-gray-500">{hint}</p>
    </div>
  );
}
