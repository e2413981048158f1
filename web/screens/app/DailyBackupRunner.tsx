// Saves the day's backup once at start, when none exists yet.
import { describeError } from '../../core/errors';
import { useRunOnce } from './run_once';
import { runDailyBackup } from './slots/daily_backup';

import { useToast } from '../ui/Toast';
import { ui } from '../../core/terminology';

export function DailyBackupRunner() {
  const { toast } = useToast();
  useRunOnce(() => {
    runDailyBackup().catch((e) => {
      console.warn('[DailyBackupRunner]', e);
      toast(ui`今日の自動バックアップを保存できませんでした: ${describeError(e)}（［設定とデータ］から手動で保存できます）`, 'warning');
    });
  });
  return null;
}
