// Loads the form settings and the law amounts once at start; renders nothing.
import { describeError } from '../shell/errors';
import { useRunOnce } from '../shell/run_once';
import { useToast } from '../shell/toast';
import { loadFormSettings } from './formSettings';
import { currentLawAmounts, loadLawData } from './lawData';

export function SettingsLoader() {
  const { toast } = useToast();
  useRunOnce(() => {
    loadFormSettings().catch((e: unknown) => toast(`書類の設定を読めませんでした（既定の設定で作ります）: ${describeError(e)}`, 'warning'));
    loadLawData()
      .then(() => {
        const { loadError } = currentLawAmounts();
        if (loadError) toast(loadError, 'warning');
      })
      .catch((e: unknown) => toast(`法令の基準額の設定を読めませんでした: ${describeError(e)}`, 'warning'));
  });
  return null;
}
