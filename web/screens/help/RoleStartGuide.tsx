// The two start strips of the home guide: using the application as the prime
// contractor and as a subcontractor.
import type { PageId } from '../app/navigation';
import { RoleLane } from './RoleLane';
import { StepFlow } from './StepFlow';
import { PRIME_START_STEPS, SUB_START_STEPS } from './step_tables';

export interface RoleStartGuideProps {
  current?: { prime: readonly number[]; sub: readonly number[] };
  onNavigate?: (page: PageId) => void;
}

export function RoleStartGuide({ current, onNavigate }: RoleStartGuideProps) {
  return (
    <div className="space-y-3">
      <RoleLane label="元請として使う" tone="green" note="下請から書類を集め、施工体制台帳・施工体系図を作る">
        <StepFlow steps={PRIME_START_STEPS} tone="green" current={current?.prime} onNavigate={onNavigate} />
      </RoleLane>
      <RoleLane label="下請として使う" tone="indigo" note="元請に求められた書類を、記入漏れなく提出する">
        <StepFlow steps={SUB_START_STEPS} tone="indigo" current={current?.sub} onNavigate={onNavigate} />
        <p className="mt-2 text-xs text-gray-700">
          元請から Excel の入力用シートが届いた場合は、Excel に記入して返送するだけで済みます。
          自社で書類（PDF）を作って渡す場合は工事の「書類」タブを使います。
        </p>
      </RoleLane>
    </div>
  );
}
